// The print preview of the program: pages drawn by a function, shown in a preview window
// from which the clerk prints on the shared printer. Under a PrintScript (tests) the pages are
// written to a PDF instead and the request recorded.
#pragma once

#include <QPrinter>
#include <QString>

#include <functional>

class QPrintPreviewDialog;
class QWidget;

namespace qz::print {

// A preview of pages drawn by `paint` (QPrintPreviewDialog in the program; a PDF under a PrintScript).
void ShowPreview(const QString& title, const std::function<void(QPrinter&)>& paint, QWidget* parent);
// The same, with `prepare` called on the preview window before it shows (for a caller that adds
// or removes tools); not called under a PrintScript, where there is no window.
void ShowPreview(const QString& title, const std::function<void(QPrinter&)>& paint, QWidget* parent,
                 const std::function<void(QPrintPreviewDialog&)>& prepare);

} // namespace qz::print
