/*
 * Records a device request and then calls the installed action, if there is one; an address that
 * fails the checks is logged and neither recorded nor passed on.
 */
#include "engine/platform/platform.h"

#include <algorithm>
#include <cctype>

#include "engine/platform/log.h"

namespace engine {

bool Platform::open_url(const std::string& url, Log& log) {
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    bool ok = lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0;
    // Control characters could smuggle arguments into a browser's command line.
    ok = ok && std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    if (!ok) {
        log.error("open_url: refused \"" + url + "\" (only http and https addresses open)");
        return false;
    }
    opened_.push_back(url);
    if (open_url_action) open_url_action(url);
    return true;
}

void Platform::vibrate() {
    ++vibrations_;
    if (vibrate_action) vibrate_action();
}

}  // namespace engine
