#pragma once

// The two file scans the document scanner's entry hands a document to when it reads the file's
// own text (VDQNScanDocumentAtPath in VDDocumentScanner.h decides which, by the first bytes):
//
//   "%PDF-" at offset 0 or 32                      -> VDQNScanPDFDocument
//   else "%!PS-" at offset 0 or 32, or a DOS EPS
//   binary header (C5 D0 D3 C6 at offset 0)        -> VDQNScanPostScriptDocument
//
// Each receives the open file and the result lists, already holding what an XMP route found
// (with deep scanning); it adds what it finds through VDQNAddFoundFont / VDQNAddFoundImage, which
// keep every list free of duplicates and announce each new item, and posts its progress through
// the scan's context (ScanContext.h), which also carries the run's Cancel that its long loops
// poll. The document is the notification object of those posts. A scan reads the file only
// through the ByteSource, stays inside it, and reports nothing to the user: what cannot be read
// yields fewer items, and the context says when a document was read only in part or not at all.
// The forms without a context make one of their own, which nothing cancels.
//
// Defined by the PDF-based Illustrator scan and by the PostScript scan respectively.

#include "inspection/ByteSource.h"
#include "inspection/ScanContext.h"
#include "inspection/VDDocumentScanner.h"

class QObject;

// A PDF-based document (PDF or PDF-based Illustrator): the Illustrator private data and its
// text documents, or the streams of every object when there is no private data.
void VDQNScanPDFDocument(QObject *document, const kestora::inspection::ByteSource &file,
                         kestora::inspection::ScanLists &lists, kestora::inspection::ScanContext &context);
void VDQNScanPDFDocument(QObject *document, const kestora::inspection::ByteSource &file,
                         kestora::inspection::ScanLists &lists);

// A PostScript document: raw XMP for Illustrator 13 and later, the DSC header of an EPS file (a
// DOS EPS file's PostScript section wherever its header says it starts), or the legacy
// Illustrator markers. The answer is that of VDQNScanXMPPacketText on the raw XMP path, NO
// otherwise; the entry does not use it.
bool VDQNScanPostScriptDocument(QObject *document, const kestora::inspection::ByteSource &file,
                                kestora::inspection::ScanLists &lists, kestora::inspection::ScanContext &context);
bool VDQNScanPostScriptDocument(QObject *document, const kestora::inspection::ByteSource &file,
                                kestora::inspection::ScanLists &lists);
