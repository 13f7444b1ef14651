#pragma once

#include <glib-object.h>
#include <utility>

namespace platform::gtk {

/// Holds one strong reference to a GObject and drops it when destroyed.
/// adopt() takes over a reference the caller owns (a floating reference is
/// sunk, so freshly made widgets can be adopted too); retain() adds one.
template<typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    ~GObjectPtr() { reset(); }

    static GObjectPtr adopt(T* object)
    {
        GObjectPtr ptr;
        if (object && g_object_is_floating(object))
            g_object_ref_sink(object);
        ptr.m_object = object;
        return ptr;
    }

    static GObjectPtr retain(T* object)
    {
        GObjectPtr ptr;
        if (object)
            g_object_ref_sink(object);
        ptr.m_object = object;
        return ptr;
    }

    GObjectPtr(const GObjectPtr& other)
        : m_object(other.m_object)
    {
        if (m_object)
            g_object_ref(m_object);
    }
    GObjectPtr(GObjectPtr&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    GObjectPtr& operator=(GObjectPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    /// Gives the reference to the caller.
    T* release() { return std::exchange(m_object, nullptr); }
    void reset()
    {
        if (auto* object = std::exchange(m_object, nullptr))
            g_object_unref(object);
    }

private:
    T* m_object = nullptr;
};

} // namespace platform::gtk
