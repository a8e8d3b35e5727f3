// Errors cross into the user interface in one place: a user action runs through RunAction, and an
// engine error it throws is shown once, as a message box with the engine's description.
#pragma once

#include <QString>
#include <functional>

#include "platform.h"

class EngineError;
class QWidget;

// The text shown for an engine error: its Chinese description.
QString EngineErrorMessage(const EngineError& e);
// Shows an engine error once (critical icon, the given title).
void ShowEngineError(const EngineError& e, const QString& title, QWidget* parent = nullptr);
// Runs a user action. An EngineError it throws is shown with ShowEngineError and false returned;
// true when the action finished.
bool RunAction(const QString& title, QWidget* parent, const std::function<void()>& action);
