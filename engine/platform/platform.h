#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Log;

/// Device services. The front end installs the real actions; headless and in tests
/// they are recorded so behaviour can be checked.
class Platform {
public:
    std::string application_id = "com.fieldhaul.game";
    int screen_width = 1280;
    int screen_height = 720;

    /// Opens an http(s) address in the browser (never through a shell). Other schemes
    /// are refused and logged. Returns whether it was accepted.
    bool open_url(const std::string& url, Log& log);
    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }
    void vibrate();

    const std::vector<std::string>& opened_urls() const { return opened_; }
    int vibrations() const { return vibrations_; }

    /// Installed by the front end.
    std::function<void(const std::string&)> open_url_action;
    std::function<void()> vibrate_action;

private:
    bool quit_requested_ = false;
    int vibrations_ = 0;
    std::vector<std::string> opened_;
};

}  // namespace engine
