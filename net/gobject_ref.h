#pragma once

// A GObject (GMime's messages, parts, streams) held by a unique_ptr that
// drops its reference.

#include <glib-object.h>

#include <memory>

namespace kestrom::net {

template <typename T>
struct GUnref {
    void operator()(T* p) const {
        if (p != nullptr) g_object_unref(p);
    }
};
template <typename T>
using GRef = std::unique_ptr<T, GUnref<T>>;

}  // namespace kestrom::net
