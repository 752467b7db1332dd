/*
 * Keeps key-value pairs in a list in insertion order and finds keys by a linear scan, so each
 * lookup, insert or remove costs time in proportion to the size. insert keeps each key at most
 * once. Equality compares the sizes, then looks up each key's value in the other map, so the order
 * does not matter.
 */
#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace norvel {

// A small map from text keys that keeps insertion order (the note file writes maps back in the order
// they were read) and compares by content, whatever the order.
template<class V>
class OrderedMap
{
public:
    using Entry = std::pair<QString, V>;

    OrderedMap() = default;
    // A duplicate key in the list keeps its first position and takes the last value: {a:1, b:2,
    // a:3} gives a:3, b:2.
    OrderedMap(std::initializer_list<Entry> init)
    {
        for (const auto &e : init)
            insert(e.first, e.second);
    }

    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    bool contains(const QString &key) const { return find(key) >= 0; }

    const V *value(const QString &key) const
    {
        const qsizetype i = find(key);
        // The pointer refers into the list and may not survive the next insert or remove.
        return i < 0 ? nullptr : &m_entries[i].second;
    }
    V valueOr(const QString &key, const V &fallback = V{}) const
    {
        const V *v = value(key);
        return v ? *v : fallback;
    }

    // Replaces in place when the key exists, else appends.
    void insert(const QString &key, V value)
    {
        const qsizetype i = find(key);
        if (i >= 0)
            m_entries[i].second = std::move(value);
        else
            m_entries.append(Entry{key, std::move(value)});
    }
    bool remove(const QString &key)
    {
        const qsizetype i = find(key);
        if (i < 0)
            return false;
        m_entries.removeAt(i);
        return true;
    }

    QList<QString> keys() const
    {
        QList<QString> out;
        out.reserve(m_entries.size());
        for (const auto &e : m_entries)
            out.append(e.first);
        return out;
    }

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    bool operator==(const OrderedMap &o) const
    {
        // Keys are unique, so equal sizes plus every key found with an equal value mean the same
        // content.
        if (m_entries.size() != o.m_entries.size())
            return false;
        for (const auto &e : m_entries) {
            const V *v = o.value(e.first);
            if (!v || !(*v == e.second))
                return false;
        }
        return true;
    }
    bool operator!=(const OrderedMap &o) const { return !(*this == o); }

private:
    qsizetype find(const QString &key) const
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].first == key)
                return i;
        return -1;
    }

    QList<Entry> m_entries;
};

} // namespace norvel
