// What every pass is written with: one scan of a list, and lines composed
// from pieces in a fixed buffer.
#pragma once

#include "textfile.h"

// The outcome of one pass: the file it writes, and 0 or the errno of the
// first failure to create, write or close it.
struct WriteStatus {
    const char* file;
    int error;
    int cutLines;      // lines cut to fit the line buffer (see TextFile)
    int firstCutLine;  // the first of them, 1-based; 0 when none
};

// Closes the output of a pass and reports how it went.
inline WriteStatus closeOutput(const char* fileName, TextFile* out)
{
    const int cutLines = out != nullptr ? out->cutLines : 0;
    const int firstCutLine = out != nullptr ? out->firstCutLine : 0;
    return {fileName, fileClose(out), cutLines, firstCutLine};
}

// One scan of a list: opens it, hands every line to visit(line) until the
// end (or a read error) or until visit returns false, and closes it. A list
// that cannot be opened yields no lines. The list is read afresh on every
// call, so each section of output that needs the list scans it itself.
template <typename Visit>
void scanList(const char* listName, Visit visit)
{
    TextFile* list = fileOpenRead(listName);
    char line[kTextSize];
    while (fileAtEnd(list) == 0) {
        fileReadLine(list, line, kTextSize);
        if (!visit(line)) {
            break;
        }
    }
    fileClose(list);
}

// Joins the pieces in the buffer, cut at 127 characters. Returns true when
// the pieces were longer than that, so that the text was cut.
template <typename... Pieces>
bool composeText(char (&text)[kTextSize], const char* first, Pieces... rest)
{
    textCopy(text, first, kTextSize);
    (textAppend(text, rest, kTextSize), ...);
    return (textLength(first) + ... + textLength(rest)) > kTextSize - 1;
}

// Writes the joined pieces as one line, cut at 127 characters; a cut line is
// counted in the output's record.
template <typename... Pieces>
void writeComposed(TextFile* out, const char* first, Pieces... rest)
{
    char line[kTextSize];
    if (composeText(line, first, rest...)) {
        fileNoteCutLine(out);
    }
    fileWriteLine(out, line);
}

// Writes a line built up piece by piece in a buffer of kTextSize bytes. A
// line that fills the whole buffer has been cut (or is exactly 127
// characters long, which the buffer cannot tell apart) and is counted so.
inline void writeBuiltLine(TextFile* out, const char* text)
{
    if (textLength(text) >= kTextSize - 1) {
        fileNoteCutLine(out);
    }
    fileWriteLine(out, text);
}
