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
    Handle(const std::shared_ptr<NodeLife>& life, T* typed) : life_(life), raw_(life.get()), typed_(typed) {}
    Handle(const std::weak_ptr<NodeLife>& life, T* typed) : life_(life), raw_(life.lock().get()), typed_(typed) {}

    // The node, or nullptr when it was destroyed (or never set). Frames read
    // handles all the time: while the life block is not expired the raw
    // pointer to it is valid, so no reference is taken (one thread only).
    T* Get() const { return (raw_ != nullptr && !life_.expired() && raw_->node) ? typed_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() {
        life_.reset();
        raw_ = nullptr;
        typed_ = nullptr;
    }

    template <class U>
    Handle<U> Cast() const { return Handle<U>(life_, raw_, dynamic_cast<U*>(Get())); }

private:
    template <class U>
    friend class Handle;
    Handle(const std::weak_ptr<NodeLife>& life, NodeLife* raw, T* typed) : life_(life), raw_(raw), typed_(typed) {}

    std::weak_ptr<NodeLife> life_;
    NodeLife* raw_ = nullptr;
    T* typed_ = nullptr;
};

using NodeHandle = Handle<Node>;

}  // namespace pellino::engine
