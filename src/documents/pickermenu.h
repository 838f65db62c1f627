// How the rest of the program reaches the item pickers: the pickers the line check opens for a
// document without lines (by grid kind), and the shared picker the drug search shows.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace qz::documents {

// Sets the line check's picker opener once: kind 2 opens the stock-in picker for the active
// stock-in window, kinds 0 and 10 the shared picker; kinds registered later (the stock-taking
// picker, kind 1) through RegisterItemPickerKind. Safe to call more than once.
void RegisterItemPickers();
void RegisterItemPickerKind(int kind, std::function<void()> open);

// The drug search (检索药品): gives setHook the function that hands out the shared picker with
// its sKF set to the room, not shown yet (the caller makes it the active document and shows
// it). The shell wires it: RegisterDrugSearch([](auto f) { hooks.drugSearch = std::move(f); }).
using DrugSearchHook = std::function<QWidget*(const QString& room)>;
void RegisterDrugSearch(const std::function<void(DrugSearchHook)>& setHook);
QWidget* DrugSearchPicker(const QString& room);

} // namespace qz::documents
