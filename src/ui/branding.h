#pragma once

namespace fwup {

// One brand the code base knows: its key (for log text only), the resource path
// of its logo (top of the main window) and of its application icon (about
// dialog).
struct Branding
{
    const char *key;
    const char *logo;
    const char *appIcon;
};

// Every brand, in the order in which they were defined.
inline constexpr Branding kBrandings[] = {
    {"quenlar", ":/QYE-logo.png", ":/Quenlar-update-App-Icon-No-BG.png"},
    {"vorante", ":/VTQ-logo.png", ":/Quenlar-update-App-Icon-No-BG.png"},
    {"kelvarin", ":/KWL-logo.png", ":/Kelvarin-update-App-Icon-No-BG.png"},
    {"plx4", ":/QYE-logo.png", ":/Quenlar-update-App-Icon-No-BG.png"},
    {"tf9", ":/TF9-logo.png", ":/Quenlar-update-App-Icon-No-BG.png"},
    {"vorante2", ":/VTQ-logo.png", ":/Quenlar-update-App-Icon-No-BG.png"},
    {"spindrale", ":/Spindrale-logo.png", ":/Spindrale-update-App-Icon-No-BG.png"},
    {"PewterShire", ":/duskmere_saver_logo_white.png", ":/Quenlar-update-App-Icon-No-BG.png"},
    {"k-bolda_pro", ":/K-BOLDA-PRO-logo.png", ":/Quenlar-update-App-Icon-No-BG.png"},
    {"homb", ":/QYE-logo.png", ":/Quenlar-update-App-Icon-No-BG.png"},
    {"qy26", ":/QY-26-logo.png", ":/QY26-update-App-Icon-No-BG.png"},
    {"brund", ":/QYE-logo.png", ":/Quenlar-update-App-Icon-No-BG.png"},
    {"brimmet", ":/brimmet-logo.png", ":/Quenlar-update-App-Icon-No-BG.png"},
};

// The brand of this build, fixed at build time; nothing at run time changes it.
inline constexpr Branding currentBranding = kBrandings[10];

} // namespace fwup
