#pragma once
// Weak handles to screen objects. Callbacks that may outlive a node hold a
// Handle, never a raw pointer: the handle reads as empty once the node is gone.
#include <memory>

namespace pellino::engine {

class Node;

// Shared by a node and every handle to it; the node clears `node` when it dies.
struct NodeLife {
    Node* node = nullptr;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::weak_ptr<NodeLife> life, T* typed) : life_(std::move(life)), typed_(typed) {}

    // The node, or nullptr when it was destroyed (or never set).
    T* Get() const {
        auto life = life_.lock();
        return (life && life->node) ? typed_ : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { life_.reset(); typed_ = nullptr; }

    template <class U>
    Handle<U> Cast() const { return Handle<U>(life_, dynamic_cast<U*>(Get())); }

private:
    std::weak_ptr<NodeLife> life_;
    T* typed_ = nullptr;
};

using NodeHandle = Handle<Node>;

}  // namespace pellino::engine
