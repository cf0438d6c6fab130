#include <qix/Object.h>
#include <qix/View.h>

#include <vector>

namespace qix
{
View::View()
{
    observed.reserve(8);
}

View::~View()
{
    if (destroyedDuringNotification != nullptr)
        *destroyedDuringNotification = true;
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
