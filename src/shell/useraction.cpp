/*
 * Runs a user action and turns any EngineError it throws into one critical message box showing the
 * engine's description, returning whether the action finished; other exceptions pass through.
 */
#include "useraction.h"

#include "engine.h"

QString EngineErrorMessage(const EngineError& e) { return e.description(); }

void ShowEngineError(const EngineError& e, const QString& title, QWidget* parent) {
    MsgBox(EngineErrorMessage(e), MsgIcon::Critical, title, parent);
}

bool RunAction(const QString& title, QWidget* parent, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const EngineError& e) {
        ShowEngineError(e, title, parent);
        return false;
    }
}
