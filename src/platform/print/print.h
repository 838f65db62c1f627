// The whole print layer in one include: the shared printer, print jobs, previews and the
// test script that turns them into PDFs.
#pragma once

#include "platform/print/printjob.h"
#include "platform/print/printpreview.h"
#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"
