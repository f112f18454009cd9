#include "HotkeyManager.h"

#include "Platform/GlobalHotkeyService.h"

#include <utility>

HotkeyManager::HotkeyManager(std::unique_ptr<GlobalHotkeyService> service)
    : m_service(std::move(service)) {}

HotkeyManager::~HotkeyManager() {
    if (m_hotKeyRegistered)
        m_service->unregisterHotkey();
    if (m_handlerInstalled)
        m_service->removeHandler();
}

void HotkeyManager::registerHotkey(const HotkeyCombo& combo) {
    if (m_suspended) {
        m_pendingCombo = combo;
        return;
    }
    if (m_hotKeyRegistered) {
        m_service->unregisterHotkey();
        m_hotKeyRegistered = false;
    }
    installHandlerIfNeeded();
    if (m_service->registerHotkey(combo)) {
        m_hotKeyRegistered = true;
        m_currentCombo = combo;
        return;
    }
    // The fallback runs at most once: when it fails too, currentCombo equals what was just tried.
    if (m_currentCombo && *m_currentCombo != combo)
        registerHotkey(*m_currentCombo);
}

void HotkeyManager::setSuspended(bool suspended) {
    if (suspended == m_suspended)
        return;
    m_suspended = suspended;
    if (suspended) {
        if (m_hotKeyRegistered) {
            m_service->unregisterHotkey();
            m_hotKeyRegistered = false;
        }
        return;
    }
    const std::optional<HotkeyCombo> combo = std::exchange(m_pendingCombo, std::nullopt);
    if (combo)
        registerHotkey(*combo);
    else if (m_currentCombo)
        registerHotkey(*m_currentCombo);
}

void HotkeyManager::installHandlerIfNeeded() {
    if (m_handlerInstalled)
        return;
    // A failed installation is tried again at the next registration.
    m_handlerInstalled = m_service->installHandler([this] { handleHotKeyEvent(); });
}

void HotkeyManager::handleHotKeyEvent() {
    if (onTrigger)
        onTrigger();
}
