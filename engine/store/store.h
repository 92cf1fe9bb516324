#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace engine {

/// The persistent key-value settings store: 32-bit ints and floats, each key keeps its
/// type. A write is visible to the next read at once; `commit()` (the world calls it
/// after every frame that wrote) makes the frame's writes durable together.
class Store {
public:
    virtual ~Store() = default;
    /// The stored integer, or `def` when the key is absent or holds a float.
    virtual int32_t get_int(const std::string& key, int32_t def = 0) const = 0;
    virtual float get_float(const std::string& key, float def = 0.0f) const = 0;
    virtual void set_int(const std::string& key, int32_t value) = 0;
    virtual void set_float(const std::string& key, float value) = 0;
    virtual bool has_key(const std::string& key) const = 0;
    virtual void commit() {}
    /// False while writes cannot reach the disk (they are kept and tried again); the
    /// game says so on screen.
    virtual bool can_save() const { return true; }
    using Value = std::variant<int32_t, float>;
    /// Every key with its value (a replay starts from a copy); nullopt for a store that
    /// cannot list its keys.
    virtual std::optional<std::map<std::string, Value>> all_values() const { return std::nullopt; }
};

/// In-memory store for tests and for when no file can be used.
class MemoryStore : public Store {
public:
    int32_t get_int(const std::string& key, int32_t def = 0) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return def;
        if (auto* i = std::get_if<int32_t>(&it->second)) return *i;
        return def;
    }
    float get_float(const std::string& key, float def = 0.0f) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return def;
        if (auto* f = std::get_if<float>(&it->second)) return *f;
        return def;
    }
    void set_int(const std::string& key, int32_t value) override { values_[key] = value; }
    void set_float(const std::string& key, float value) override { values_[key] = value; }
    bool has_key(const std::string& key) const override { return values_.count(key) != 0; }
    const std::map<std::string, Value>& values() const { return values_; }
    std::optional<std::map<std::string, Value>> all_values() const override { return values_; }

private:
    std::map<std::string, Value> values_;
};

}  // namespace engine
