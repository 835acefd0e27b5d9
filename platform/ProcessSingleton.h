#pragma once

#include <memory>

// One object of T per process, created on first use and destroyed on request. A failed
// construction leaves no object behind, so the next get() tries again; get() after free() builds a
// fresh object.
template<class T>
class ProcessSingleton
{
public:
    static T *get()
    {
        auto &object = holder();
        if (!object)
            object = std::make_unique<T>();
        return object.get();
    }

    static void free() { holder().reset(); }

private:
    static std::unique_ptr<T> &holder()
    {
        static std::unique_ptr<T> object;
        return object;
    }
};
