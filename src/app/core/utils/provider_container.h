#pragma once

#include <QString>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace norvel {

class ProviderContainer;

struct ProviderKeyBase
{
    const char *name;
};

// A typed key; the factory builds the object the first time it is read.
template<class T>
struct Provider : ProviderKeyBase
{
    using Factory = std::function<std::shared_ptr<T>(ProviderContainer &)>;
    Provider(const char *n, Factory f) : ProviderKeyBase{n}, factory(std::move(f)) { }
    Factory factory;
};

// Owns every notifier and service for the program's life; disposes them in reverse order of creation.
class ProviderContainer
{
public:
    ProviderContainer() = default;
    ProviderContainer(const ProviderContainer &) = delete;
    ProviderContainer &operator=(const ProviderContainer &) = delete;
    ~ProviderContainer() { disposeAll(); }

    template<class T>
    T &read(const Provider<T> &p)
    {
        auto it = m_entries.find(&p);
        if (it != m_entries.end())
            return *static_cast<T *>(it->second.object.get());
        std::shared_ptr<T> obj;
        auto ov = m_overrides.find(&p);
        if (ov != m_overrides.end())
            obj = std::static_pointer_cast<T>(ov->second(*this));
        else
            obj = p.factory(*this);
        T *raw = obj.get();
        m_entries[&p] = Entry{std::shared_ptr<void>(obj, raw), m_nextOrder++};
        return *raw;
    }

    template<class T>
    bool exists(const Provider<T> &p) const
    {
        return m_entries.count(&p) != 0;
    }

    // Drops the current object; the next read builds a new one.
    template<class T>
    void invalidate(const Provider<T> &p)
    {
        auto it = m_entries.find(&p);
        if (it == m_entries.end())
            return;
        auto keep = std::move(it->second.object);
        m_entries.erase(it);
        keep.reset();
    }

    // Tests replace a provider's factory before its first read.
    template<class T>
    void overrideWith(const Provider<T> &p, typename Provider<T>::Factory f)
    {
        m_overrides[&p] = [f = std::move(f)](ProviderContainer &c) -> std::shared_ptr<void> { return f(c); };
    }

    void disposeAll()
    {
        std::vector<std::pair<quint64, std::shared_ptr<void>>> order;
        order.reserve(m_entries.size());
        for (auto &[k, e] : m_entries)
            order.emplace_back(e.order, std::move(e.object));
        m_entries.clear();
        std::sort(order.begin(), order.end(), [](auto &a, auto &b) { return a.first > b.first; });
        for (auto &o : order)
            o.second.reset();
    }

private:
    struct Entry
    {
        std::shared_ptr<void> object;
        quint64 order = 0;
    };
    std::map<const ProviderKeyBase *, Entry> m_entries;
    std::map<const ProviderKeyBase *, std::function<std::shared_ptr<void>(ProviderContainer &)>> m_overrides;
    quint64 m_nextOrder = 0;
};

// A collaborator looked up at each use, for the ones the container may rebuild (a local wipe, a sign-in).
template<class T>
std::function<T &()> lookUp(ProviderContainer &container, const Provider<T> &provider)
{
    return [c = &container, p = &provider]() -> T & { return c->read(*p); };
}

} // namespace norvel
