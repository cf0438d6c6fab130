#include <qix/core/Object.h>
#include <qix/core/View.h>

#include <vector>

namespace qix
{
thread_local View::Call* View::innermostCall = nullptr;

View::Call::Call(const View* calledView) noexcept : view(calledView), outer(innermostCall)
{
    innermostCall = this;
}

View::Call::~Call()
{
    innermostCall = outer;
}

View::View()
{
    observed.reserve(8);
}

View::~View()
{
    for (Call* call = innermostCall; call != nullptr; call = call->outer)
        if (call->view == this)
            call->destroyed = true;
    unobserveAll();
}

void View::observe(Object* object, bool notifyAtOnce)
{
    if (object == nullptr || observed.count(object) != 0)
        return;
    object->addObserver(this);
    observed.insert(object);
    if (notifyAtOnce)
        objectChanged(object, object);
}

void View::unobserve(Object* object)
{
    if (observed.erase(object) != 0)
        object->removeObserver(this);
}

void View::unobserveAll()
{
    const std::vector<Object*> objects(observed.begin(), observed.end());
    observed.clear();
    for (auto* o : objects)
        o->removeObserver(this);
}

void View::unobserveAllExcept(Object* object)
{
    const bool keep = observed.count(object) != 0;
    if (keep)
        observed.erase(object);
    unobserveAll();
    if (keep)
        observed.insert(object);
}

void View::switchObserved(Object* from, Object* to)
{
    if (from == to)
        return;
    if (from != nullptr)
        unobserve(from);
    if (to != nullptr)
        observe(to, false);
}
} // namespace qix
