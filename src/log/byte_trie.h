// A byte-wise prefix tree from text keys to objects, for finding every key that starts at a
// given place in a text without trying the keys one by one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace pivora {

template <typename T>
class ByteTrie {
public:
    ByteTrie() : nodes_(1) {}

    // Maps `key` to `value` (not owned), replacing an earlier value of the same key.
    void insert(std::string_view key, const T* value) {
        std::uint32_t node = root;
        for (const char c : key) {
            const auto byte = static_cast<unsigned char>(c);
            std::uint32_t next = child(node, byte);
            if (next == none) {
                next = allocate();
                auto& children = nodes_[node].children;
                children.insert(lowerBound(children, byte), {byte, next});
            }
            node = next;
        }
        nodes_[node].value = value;
    }

    // Removes `key` and the nodes that then lead to no key.
    void erase(std::string_view key) {
        std::vector<std::uint32_t> path{root};
        for (const char c : key) {
            const std::uint32_t next = child(path.back(), static_cast<unsigned char>(c));
            if (next == none) return;
            path.push_back(next);
        }
        nodes_[path.back()].value = nullptr;
        for (std::size_t depth = path.size() - 1; depth > 0; --depth) {
            Node& node = nodes_[path[depth]];
            if (node.value != nullptr || !node.children.empty()) break;
            auto& siblings = nodes_[path[depth - 1]].children;
            siblings.erase(lowerBound(siblings, static_cast<unsigned char>(key[depth - 1])));
            free_.push_back(path[depth]);
        }
    }

    // Calls `visit(const T&)` for each key that is a prefix of `text`, shortest first.
    template <typename Visit>
    void forEachPrefixOf(std::string_view text, Visit&& visit) const {
        std::uint32_t node = root;
        for (const char c : text) {
            node = child(node, static_cast<unsigned char>(c));
            if (node == none) return;
            if (nodes_[node].value != nullptr) visit(*nodes_[node].value);
        }
    }

    // Nodes in use, the root included.
    std::size_t nodeCount() const { return nodes_.size() - free_.size(); }

private:
    using Edge = std::pair<unsigned char, std::uint32_t>;
    struct Node {
        std::vector<Edge> children;  // sorted by byte
        const T* value = nullptr;
    };
    static constexpr std::uint32_t root = 0;
    static constexpr std::uint32_t none = 0;  // the root is nobody's child

    static typename std::vector<Edge>::iterator lowerBound(std::vector<Edge>& edges, unsigned char byte) {
        return std::lower_bound(edges.begin(), edges.end(), byte,
                                [](const Edge& edge, unsigned char b) { return edge.first < b; });
    }

    std::uint32_t child(std::uint32_t node, unsigned char byte) const {
        const auto& edges = nodes_[node].children;
        const auto it = std::lower_bound(edges.begin(), edges.end(), byte,
                                         [](const Edge& edge, unsigned char b) { return edge.first < b; });
        return it != edges.end() && it->first == byte ? it->second : none;
    }

    std::uint32_t allocate() {
        if (free_.empty()) {
            nodes_.emplace_back();
            return static_cast<std::uint32_t>(nodes_.size() - 1);
        }
        const std::uint32_t node = free_.back();
        free_.pop_back();
        return node;
    }

    std::vector<Node> nodes_;
    std::vector<std::uint32_t> free_;
};

}  // namespace pivora
