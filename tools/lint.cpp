/*
 * Reports numbers in a parsed scene that load but lie outside what the game works with: scales,
 * collider sizes, clip lengths, tones, gains and texture sizes. lint_scene hands the asset
 * sections and then the objects to one Linter, which appends every fault to a single list. Values
 * that are missing or of the wrong type are passed over, and the scene data is not changed.
 */
#include "tools/lint.h"

#include <cmath>
#include <string>
#include <vector>

namespace tools {

namespace {

using json = nlohmann::json;

// The ranges the game keeps values in (the mixer and renderer clamp to these).
constexpr double kMaxScale = 1000;
constexpr double kMaxColliderSize = 10000;
// The clip, tone and texture messages below spell these limits out as text, so a change here needs
// the same change there.
constexpr double kMaxClipSeconds = 60;
constexpr double kMinFrequency = 1, kMaxFrequency = 20000;
constexpr int kMaxTextureSide = 8192;

// Keeps a reference to the caller's list, which must outlive it.
class Linter {
public:
    explicit Linter(std::vector<engine::SceneFault>& out) : out_(out) {}

    void object(const engine::ObjectEntry& e) {
        // Checks the merged entry, so a value can come from a file other than the object's own.
        // `origin` tells which one for component fields.
        const json d = e.merged();
        if (auto t = d.find("transform"); t != d.end() && t->is_object())
            if (auto s = t->find("scale"); s != t->end()) positive_each(*e.file, e.id, "transform.scale", *s, kMaxScale);
        auto cs = d.find("components");
        if (cs == d.end() || !cs->is_array()) return;
        for (size_t k = 0; k < cs->size(); ++k) {
            const json& c = (*cs)[k];
            // `contains` has to come before the lookup: operator[] on a const json must not be
            // given a missing key.
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) continue;
            const std::string& type = c["type"].get_ref<const std::string&>();
            // Keys are the component's index and the field, so the size of the third component is
            // looked up as "2.size". Without an entry the object's own file is named.
            auto file_of = [&](const char* field) {
                auto o = e.origin.find(std::to_string(k) + "." + field);
                return o == e.origin.end() ? *e.file : o->second;
            };
            auto check = [&](const char* field) {
                if (auto v = c.find(field); v != c.end())
                    positive_each(file_of(field), e.id, type + "." + field, *v, kMaxColliderSize);
            };
            if (type == "BoxCollider") check("size");
            else if (type == "SphereCollider") check("radius");
            else if (type == "CapsuleCollider") check("radius"), check("height");
        }
    }

    void assets(const std::string& file, const json& section) {
        if (!section.is_object()) return;
        for_each_named(section, "clips", [&](const std::string& name, const json& a) {
            if (auto v = a.find("duration"); v != a.end() && v->is_number()) {
                double s = v->get<double>();
                // Written as !(s > 0) so that NaN is caught as well. 0 is a fault, 60 passes and
                // 60.5 is a fault.
                if (!(s > 0) || s > kMaxClipSeconds)
                    fault(file, "asset", name, "duration", "clip of " + number(s) + " s; the mixer keeps clips between 0 and 60 s");
            }
            for (const char* f : {"frequency", "frequency_end"})
                if (auto v = a.find(f); v != a.end() && v->is_number()) {
                    double hz = v->get<double>();
                    if (!(hz >= kMinFrequency && hz <= kMaxFrequency))
                        fault(file, "asset", name, f, number(hz) + " Hz; the mixer keeps tones between 1 and 20000 Hz");
                }
            if (auto v = a.find("gain"); v != a.end() && v->is_number()) {
                double g = v->get<double>();
                if (!(g >= 0 && g <= 1)) fault(file, "asset", name, "gain", "gain " + number(g) + "; the mixer keeps it between 0 and 1");
            }
        });
        for_each_named(section, "textures", [&](const std::string& name, const json& a) {
            // A side stays 0 if it is missing, not a number or out of range, and the pixel count
            // below then works with that 0.
            long long side[2] = {0, 0};
            const char* fields[2] = {"width", "height"};
            for (int i = 0; i < 2; ++i)
                if (auto v = a.find(fields[i]); v != a.end() && v->is_number()) {
                    // The range is tested before the cast, so the conversion to an integer cannot
                    // overflow. A fraction is dropped: 2.5 counts as 2.
                    double n = v->get<double>();
                    if (!(n >= 0 && n <= kMaxTextureSide))
                        fault(file, "asset", name, fields[i],
                              number(n) + " pixels; the renderer draws textures up to 8192 and falls back to the pattern");
                    else side[i] = static_cast<long long>(n);
                }
            // A 4 x 2 texture needs 32 values. An empty array passes, while a filled one without
            // usable sides is reported, as 0 values are expected. Sides of at most 8192 keep the
            // product well within long long.
            if (auto px = a.find("rgba"); px != a.end() && px->is_array() && !px->empty() &&
                px->size() != static_cast<size_t>(side[0] * side[1] * 4))
                fault(file, "asset", name, "rgba",
                      std::to_string(px->size()) + " values for " + std::to_string(side[0]) + " x " + std::to_string(side[1]) +
                          " pixels (4 each); the renderer draws the pattern instead");
        });
    }

private:
    // Skips entries without a text name, since the name is what a fault uses as its id.
    template <class F>
    static void for_each_named(const json& section, const char* kind, F&& f) {
        auto list = section.find(kind);
        if (list == section.end() || !list->is_array()) return;
        for (const json& a : *list)
            if (a.is_object() && a.contains("name") && a["name"].is_string()) f(a["name"].get<std::string>(), a);
    }

    // A number or an array of numbers, each > 0 and at most `max`; one fault per field.
    void positive_each(const std::string& file, const std::string& id, const std::string& field, const json& v, double max) {
        // Points at the items instead of copying them, which lets a single number and an array
        // share the loop. An empty array gives no fault.
        std::vector<const json*> items;
        if (v.is_array())
            for (const json& x : v) items.push_back(&x);
        else items.push_back(&v);
        for (const json* x : items) {
            if (!x->is_number()) continue;  // the loader reports the type
            double n = x->get<double>();
            // Stops at the first bad item: [1, -2, 0] reports only -2. NaN fails this test too.
            if (!(n > 0)) {
                fault(file, "object", id, field, number(n) + " is not positive; the game would use its size instead");
                return;
            }
            if (n > max) {
                fault(file, "object", id, field, number(n) + " is absurdly large (more than " + number(max) + ")");
                return;
            }
        }
    }

    // json prints the shortest text that reads back as the same number, so 0.5 stays "0.5" where
    // std::to_string would give "0.500000".
    static std::string number(double d) {
        json j = d;
        return j.dump();
    }

    void fault(const std::string& file, const char* kind, const std::string& id, const std::string& field, std::string msg) {
        engine::SceneFault f;
        f.file = file;
        f.kind = kind;
        f.id = id;
        f.field = field;
        f.message = std::move(msg);
        out_.push_back(std::move(f));
    }

    std::vector<engine::SceneFault>& out_;
};

}  // namespace

// Asset faults come before object faults. The converted section is a temporary that lives until
// `assets` returns, so the Linter must not keep references into it.
std::vector<engine::SceneFault> lint_scene(const engine::SceneData& data) {
    std::vector<engine::SceneFault> out;
    Linter l(out);
    for (auto& [file, section] : data.assets) l.assets(file, engine::to_library_json(*section));
    for (auto& e : data.objects) l.object(e);
    return out;
}

}  // namespace tools
