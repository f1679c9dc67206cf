#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace platform {

// Spare nodes of a std::map or std::set, made up front: a new key takes one instead of
// allocating, and an erased key's node comes back. Text that fits the room reserved in a spare
// node's strings is written without allocating either.
template <class Container>
class NodeStock {
 public:
  using Node = typename Container::node_type;

  // count nodes holding what make() returns, each a fresh value_type.
  template <class Make>
  void fill(size_t count, Make make) {
    stock_.reserve(stock_.size() + count);
    Container scratch;
    for (size_t i = 0; i < count; ++i) {
      scratch.insert(make());
      stock_.push_back(scratch.extract(scratch.begin()));
    }
  }
  // An empty handle once the stock is used up.
  Node take() {
    if (stock_.empty()) return {};
    Node node = std::move(stock_.back());
    stock_.pop_back();
    return node;
  }
  // Beyond the stock's room the node is freed.
  void give(Node node) {
    if (stock_.size() < stock_.capacity()) stock_.push_back(std::move(node));
  }
  // Every element of container back into the stock.
  void reclaim(Container& container) {
    while (!container.empty()) give(container.extract(container.begin()));
  }
  size_t size() const { return stock_.size(); }

 private:
  std::vector<Node> stock_;
};

}  // namespace platform
