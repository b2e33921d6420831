// Callbacks: an object and one of its member functions bound into a heap object held by a SharedPtr.
// Signals hold them weakly; whoever keeps the SharedPtr decides how long the callback works.
#pragma once

#include "Core/SharedPtr.h"

#include <utility>

template <typename Signature> class Delegate;

template <typename Result, typename... Args> class Delegate<Result(Args...)>
{
public:
    virtual ~Delegate() = default;
    virtual Result Invoke(Args... args) = 0;
};

// The member-function kind. Calling through the member pointer applies whatever adjustment of the
// object address the function needs (a function of a second base class, for instance).
template <typename Object, typename Method, typename Result, typename... Args>
class MemberDelegate final : public Delegate<Result(Args...)>
{
public:
    MemberDelegate(Object* object, Method method) : m_object(object), m_method(method) {}

    Result Invoke(Args... args) override { return (m_object->*m_method)(std::forward<Args>(args)...); }

private:
    Object* m_object;
    Method m_method;
};

template <typename Object, typename Class, typename Result, typename... Args>
SharedPtr<Delegate<Result(Args...)>> MakeDelegate(Object* object, Result (Class::*method)(Args...))
{
    using Kind = MemberDelegate<Class, Result (Class::*)(Args...), Result, Args...>;
    return SharedPtr<Delegate<Result(Args...)>>(new Kind(object, method));
}

template <typename Object, typename Class, typename Result, typename... Args>
SharedPtr<Delegate<Result(Args...)>> MakeDelegate(const Object* object,
                                                  Result (Class::*method)(Args...) const)
{
    using Kind = MemberDelegate<const Class, Result (Class::*)(Args...) const, Result, Args...>;
    return SharedPtr<Delegate<Result(Args...)>>(new Kind(object, method));
}
