// The one handling of a code—name combo box (store rooms, partners: items "code—name") that
// every window uses for its code—name boxes: what leaving the box keeps, and how typing completes.
#pragma once

class QComboBox;

namespace qz::widgets {

// How a code—name combo (rooms, partners: items "code—name") answers the keyboard.
enum class CodeNameTyping {
    Completes,          // typing completes from the list (not Backspace, Esc, Space, arrows)
    CompletesNotEnter,  // the same, but Enter confirms what was typed
    Own,                // the window handles the keys itself
};

// The one handling of a code—name combo in every window: leaving the box (a real focus change,
// not the opening of its own list) with a list item still chosen keeps the item's code
// (keepPart 0) or its name (keepPart 1), what the documents store; typing is handled as told.
// The box is a name's (LetNameGiveWay): a name shows from its start, the list holds every entry
// whole, and in a layout short of room the box gives way first. The combo keeps the handling for
// its life. Use it for every code—name box.
void WatchCodeNameCombo(QComboBox* combo, int keepPart, CodeNameTyping typing = CodeNameTyping::Completes);

// What leaving the box does, done now: Enter that confirms a completed item must find the code
// or name the document stores, not the whole "code—name" text. Nothing for an unwatched combo.
void AcceptCodeNameChoice(QComboBox* combo);

} // namespace qz::widgets
