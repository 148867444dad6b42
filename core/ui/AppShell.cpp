/*
 * Finds the shell by casting the application's current delegate on every call, so a delegate
 * installed later is picked up.
 */
#include "core/ui/AppShell.h"

#include "platform/ui/Application.h"

std::shared_ptr<AppShell> AppShell::shared() {
    return std::dynamic_pointer_cast<AppShell>(platform::Application::shared().delegate());
}

const char* AppShell::shortVersion() {
    return "1.7";
}
