#pragma once

// Clipboard, browser and file manager of the user's desktop session: the Qt clipboard, the
// default browser through Qt, and the file manager through its D-Bus interface
// (org.freedesktop.FileManager1), else the file's folder opened as a folder.

#include "app/AppServices.hpp"

namespace mossgate {

class LinuxDesktopServices : public DesktopServices {
  public:
    void copyText(const std::string& text) override;
    void openURL(const std::string& address) override;
    void revealFile(const std::filesystem::path& file) override;
};

}  // namespace mossgate
