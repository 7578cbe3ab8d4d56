#pragma once

// The desktop behind the state's DesktopServices: the clipboard, the default browser and the file
// manager (org.freedesktop.FileManager1 over D-Bus, else the folder opened).

#include "app/AppServices.hpp"

namespace mossgate {

class QtDesktopServices : public DesktopServices {
  public:
    void copyText(const std::string& text) override;
    void openURL(const std::string& address) override;
    void revealFile(const std::filesystem::path& file) override;
};

}  // namespace mossgate
