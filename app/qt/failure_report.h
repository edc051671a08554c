#pragma once
// Where an error that a handler did not handle ends up. Every way from the
// toolkit into the logic goes through Run_reporting_failures: the buttons, the
// start-up handler, the paint box, and the application's event dispatch behind
// them all, so that no exception ever unwinds through the toolkit's own code.
#include <exception>
#include <string>

#include "frame/quorbel_error.h"

// The error box: the error icon, the application's title, the message with its
// full stop (Error_box_text), an OK button; modal. Returns when it is closed.
void Show_error_box(const std::string& message);

// What Run_reporting_failures does with what it caught.
void Report_error(const std::string& message);  // the error box
void End_after_close();                          // the window was closed during a handler

// Runs `work`. When it throws Window_closed the event loop is asked to end; any
// other error is shown in the error box, after which the caller goes on with the
// event loop. Returns true when `work` ran to its end.
template <class Work>
bool Run_reporting_failures(Work&& work) {
    std::string message;
    try {
        work();
        return true;
    } catch (const Window_closed&) {
        End_after_close();
        return false;
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "Unknown error";
    }
    // The box opens after the handler has been left, not inside the catch.
    Report_error(message);
    return false;
}

// Reports `error` as Run_reporting_failures would, but from the event loop once
// the current event has been dealt with: for errors raised while painting, where
// no modal box may open.
void Report_later(std::exception_ptr error);
