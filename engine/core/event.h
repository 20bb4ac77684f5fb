// Multicast callbacks. Handlers run in the order they were added. A handler may add or
// remove handlers (itself included) while the event is raised: a removed handler is not
// called any more in that raise, an added one is first called by the next raise.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace engine {

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    // A member function subscription; Remove with the same object and method.
    template <class T>
    void Add(T* owner, void (T::*method)(Args...)) {
        Entry e;
        e.owner = owner;
        e.method = MethodKey(method);
        e.fn = [owner, method](Args... args) { (owner->*method)(args...); };
        entries_.push_back(std::move(e));
    }
    template <class T>
    void Remove(T* owner, void (T::*method)(Args...)) {
        const auto key = MethodKey(method);
        // Like delegate removal: the last matching subscription goes.
        for (std::size_t i = entries_.size(); i-- > 0;) {
            Entry& e = entries_[i];
            if (e.fn && e.owner == owner && e.method == key) {
                Kill(i);
                return;
            }
        }
    }

    // A free subscription; returns an id for Remove.
    int Add(Fn fn) {
        Entry e;
        e.id = ++lastId_;
        e.fn = std::move(fn);
        entries_.push_back(std::move(e));
        return e.id;
    }
    void Remove(int id) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].fn && entries_[i].id == id) {
                Kill(i);
                return;
            }
        }
    }

    void Raise(Args... args) {
        ++raising_;
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n && i < entries_.size(); ++i) {
            if (entries_[i].fn) {
                // Copy so that a handler removing itself does not destroy the callable it runs in.
                Fn fn = entries_[i].fn;
                fn(args...);
            }
        }
        if (--raising_ == 0 && dirty_) Compact();
    }

    std::size_t size() const {
        std::size_t n = 0;
        for (const Entry& e : entries_) n += e.fn ? 1 : 0;
        return n;
    }
    bool empty() const { return size() == 0; }
    void Clear() {
        for (std::size_t i = 0; i < entries_.size(); ++i) Kill(i);
    }

private:
    using Key = std::array<unsigned char, 16>;
    struct Entry {
        const void* owner = nullptr;
        Key method{};
        int id = 0;
        Fn fn;
    };

    template <class M>
    static Key MethodKey(M method) {
        static_assert(sizeof(M) <= sizeof(Key), "member pointer too large");
        Key k{};
        std::memcpy(k.data(), &method, sizeof(M));
        return k;
    }

    void Kill(std::size_t i) {
        if (raising_ > 0) {
            entries_[i].fn = nullptr;
            dirty_ = true;
        } else {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    void Compact() {
        std::size_t w = 0;
        for (std::size_t r = 0; r < entries_.size(); ++r) {
            if (entries_[r].fn) {
                if (w != r) entries_[w] = std::move(entries_[r]);
                ++w;
            }
        }
        entries_.resize(w);
        dirty_ = false;
    }

    std::vector<Entry> entries_;
    int lastId_ = 0;
    int raising_ = 0;
    bool dirty_ = false;
};

}  // namespace engine
