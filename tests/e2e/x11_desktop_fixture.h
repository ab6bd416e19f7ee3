// A fresh X11 backend and test client for each end-to-end test, on the virtual desktop
// that scripts/xsession provides.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/x11/x11_desktop.h"
#include "log/log_redactor.h"
#include "support/eventually.h"
#include "support/temp_folder.h"
#include "support/test_client_process.h"
#include "worker/ax.h"
#include "worker/window_server.h"

namespace pivora {

class X11DesktopTest : public ::testing::Test {
protected:
    // Waits for the window manager: it acts asynchronously.
    static constexpr auto effectDeadline = std::chrono::seconds(10);
    // Generous, so that a loaded machine does not fail a setter that would succeed.
    static constexpr double messagingTimeout = 3.0;

    void SetUp() override {
        desktop_ = connect();
        ASSERT_NE(desktop_, nullptr);
        desktop_->accessibility().setMessagingTimeout(Element::systemWide(), messagingTimeout);
        ax_ = std::make_unique<AX>(desktop_->accessibility(), redactor_);
        windowServer_ = std::make_unique<WindowServer>(desktop_->windowList(), desktop_->processes());
        ASSERT_NE(client_.pid(), 0) << "pivora_test_client did not start";
    }

    std::unique_ptr<Desktop> connect() {
        std::string error;
        auto desktop = connectX11Desktop({"", stateFolder_}, error);
        EXPECT_NE(desktop, nullptr) << error;
        return desktop;
    }

    // "open NAME ..." in the test client (or in `client`): the window's element, or a failed
    // assertion.
    Element open(const std::string& arguments) { return open(client_, arguments); }
    static Element open(TestClientProcess& client, const std::string& arguments) {
        const std::string answer = client.send("open " + arguments);
        const auto window = TestClientProcess::windowOf(answer);
        EXPECT_TRUE(window) << "open " << arguments << ": " << answer;
        return Element::forWindow(client.pid(), window.value_or(0));
    }

    void command(const std::string& line) {
        const std::string answer = client_.send(line);
        ASSERT_EQ(answer.rfind("ok", 0), 0u) << line << ": " << answer;
    }

    // True once `condition` holds, false when it did not within the deadline; tries are a
    // few milliseconds apart, so that a wait leaves the machine to what it waits for.
    static constexpr auto pollPause = std::chrono::milliseconds(5);
    static bool eventually(const std::function<bool()>& condition) {
        return pivora::eventually(condition, effectDeadline, pollPause);
    }

    // The test client's windows in WindowServer::onScreen(), front to back.
    std::vector<CGWin> clientWindows() const {
        std::vector<CGWin> windows;
        for (const CGWin& window : windowServer_->onScreen()) {
            if (window.pid == client_.pid()) windows.push_back(window);
        }
        return windows;
    }

    std::vector<std::int64_t> clientWindowNumbers() const {
        std::vector<std::int64_t> numbers;
        for (const CGWin& window : clientWindows()) numbers.push_back(window.number);
        return numbers;
    }

    std::optional<Element> activeWindow() {
        AttributeValue value;
        if (desktop_->accessibility().copyAttribute(Element::systemWide(), Attribute::focusedUIElement, value) !=
            AXError::success) {
            return std::nullopt;
        }
        return std::get<Element>(value);
    }

    // Makes `window` the active one, as a click on it would: a window manager may keep a new
    // window from taking the focus (KWin does while another application's window has it). A
    // window just opened may not be known to our desktop yet, so the request is repeated.
    void focus(const Element& window) {
        AXError error = AXError::success;
        ASSERT_TRUE(eventually([&] {
            return (error = desktop_->accessibility().setAttribute(window, Attribute::focused, true)) ==
                   AXError::success;
        })) << "window "
            << window.window << " of pid " << window.pid << ": " << static_cast<int>(error);
        ASSERT_TRUE(eventually([&] { return activeWindow() == window; })) << "the window did not become active";
    }

    // Openbox's frame with the pinned theme: borders 1, 1, 20, 5 (left, right, top,
    // bottom); a window opened or moved to (x, y) has its frame's top-left there.
    static Rect outerFrame(double x, double y, double clientWidth, double clientHeight) {
        return {x, y, clientWidth + 2, clientHeight + 25};
    }

    const TempFolder tempFolder_;
    const std::filesystem::path stateFolder_ = tempFolder_.path();
    std::unique_ptr<Desktop> desktop_;
    LogRedactor redactor_;
    std::unique_ptr<AX> ax_;
    std::unique_ptr<WindowServer> windowServer_;
    TestClientProcess client_;
};

}  // namespace pivora
