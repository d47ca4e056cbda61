#pragma once

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace ostrevan {

// A map that iterates in the order in which its keys were first inserted. Replacing the value
// of a present key keeps its place; a key that is removed and inserted again goes last.
// The per-device maps hold a handful of devices, so a vector searched in order is the simplest
// structure with exactly these rules.
template <typename Key, typename Value>
class InsertionOrderedMap {
public:
    using Entry = std::pair<Key, Value>;

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    const Value* find(const Key& key) const {
        const auto entry = position(key);
        return entry == entries_.end() ? nullptr : &entry->second;
    }
    Value* find(const Key& key) {
        const auto entry = position(key);
        return entry == entries_.end() ? nullptr : &entries_[entry - entries_.begin()].second;
    }

    // The value under key, inserted default-constructed at the end when the key is absent.
    Value& operator[](const Key& key) {
        if (Value* value = find(key)) {
            return *value;
        }
        return entries_.emplace_back(key, Value{}).second;
    }

    void insert_or_assign(const Key& key, Value value) { (*this)[key] = std::move(value); }

    // Removes the key and hands its value out, if it was present.
    std::optional<Value> take(const Key& key) {
        const auto entry = position(key);
        if (entry == entries_.end()) {
            return std::nullopt;
        }
        std::optional<Value> value(std::move(entries_[entry - entries_.begin()].second));
        entries_.erase(entry);
        return value;
    }

private:
    typename std::vector<Entry>::const_iterator position(const Key& key) const {
        return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.first == key; });
    }

    std::vector<Entry> entries_;
};

}  // namespace ostrevan
