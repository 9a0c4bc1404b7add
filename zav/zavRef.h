// Shared library objects and the holder that keeps their count right.
//
// A message passes from the code that builds or receives it to everyone who keeps it. Each further
// holder counts itself in with addRef, every holder counts itself out once with release, and the
// last release destroys the object. The count is a plain integer: messages stay on one thread.
#pragma once

#include <cstdint>
#include <utility>

namespace zav {

class zavRef {
public:
    zavRef(const zavRef&) = delete;
    zavRef& operator=(const zavRef&) = delete;

    void addRef() noexcept { ++refCount; }

    // Drops one reference. The one that brings the count to 0 destroys the object; the caller must
    // not touch it afterwards.
    void release() noexcept
    {
        if (--refCount == 0)
            delete this;
    }

    std::uint32_t getRefCount() const noexcept { return refCount; }

protected:
    zavRef() = default;
    // Not public: only the last release may destroy an object that others may still hold.
    virtual ~zavRef() = default;

private:
    std::uint32_t refCount = 1; // the creator's reference
};

// Holds one reference to a zavRef object and releases it exactly once, so that no path through the
// caller's code can forget the release or do it twice. Copying a holder adds a reference.
template <class T>
class Ref {
public:
    Ref() noexcept = default;
    // Takes over a reference the caller already owns, such as the one a new object starts with.
    explicit Ref(T* adopted) noexcept : object_(adopted) {}
    Ref(const Ref& other) noexcept : object_(other.object_)
    {
        if (object_)
            object_->addRef();
    }
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref()
    {
        if (object_)
            object_->release();
    }

    T* get() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    // Releases the held reference now, if any.
    void reset() noexcept { Ref().swapWith(*this); }

    // Hands the reference to the caller, who then owes the release.
    [[nodiscard]] T* detach() noexcept { return std::exchange(object_, nullptr); }

private:
    void swapWith(Ref& other) noexcept { std::swap(object_, other.object_); }

    T* object_ = nullptr;
};

} // namespace zav
