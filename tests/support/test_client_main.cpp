// pivora_test_client: a TestClient on $DISPLAY, commands on stdin, answers on stdout.
#include <iostream>
#include <string>

#include "test_client.h"

int main() {
    std::string error;
    const auto client = pivora::TestClient::connect("", error);
    if (!client) {
        std::cerr << "pivora_test_client: " << error << "\n";
        return 1;
    }
    std::string line;
    while (!client->quitRequested() && std::getline(std::cin, line)) {
        std::cout << client->execute(line) << std::endl;
    }
    return 0;
}
