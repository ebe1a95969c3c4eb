// configsim.c: the simulation, in which the supervisor's and the DSP node's
// classes run together in one program that takes the supervisor's place.

#include "class_list.h"
#include "config_texts.h"
#include "passes.h"

// Builds configsim.c in one pass straight to the output, so the order of the calls below is the
// order of the generated file.
WriteStatus writeSimConfig()
{
    const char* fileName = "configsim.c";
    // When the open fails, every write below does nothing and the failure only shows in the status
    // closeOutput returns.
    TextFile* out = fileOpenWrite(fileName);
    fileWriteLine(out, "/* configsim.c:  simulation configuration */");
    fileWriteLine(out, "");
    fileWriteLine(out, "#include \"Object.h\"");
    fileWriteLine(out, "");
    fileWriteLine(out, "/* supervisor application class objects */");
    writeRecordLines(out, '@', "extern objects ", " ;");
    fileWriteLine(out, "");
    writeDspKernelObjectExterns(out);
    fileWriteLine(out, "");
    fileWriteLine(out, "/* dsp application class objects */");
    // The DSP application classes are extern here like the supervisor's, since both sides link
    // into one program and nothing is looked up over a link.
    writeRecordLines(out, '#', "extern objects ", " ;");
    fileWriteLine(out, "");
    writeQuelmCorePrototypes(out);
    fileWriteLine(out, "extern void UpPCPCInit() ;");
    writeDspKernelPrototypes(out);
    fileWriteLine(out, "extern void SupObjectInit() ;");
    fileWriteLine(out, "extern void DSPObjectInit() ;");
    fileWriteLine(out, "");
    writeApplicationInitPrototypes(out, '@');
    fileWriteLine(out, "");
    fileWriteLine(out, "/* definitions */");
    {
        // One heap serves both sides here, so it is the sum of the two sizes;
        // a missing size leaves its piece empty.
        char heapSize[kTextSize];
        // With sizes 4096 and 2048 the line reads "#define HEAPSIZE (4096+2048)"; writeBuiltLine
        // counts it as cut once it reaches 127 characters.
        textCopy(heapSize, "#define HEAPSIZE (", kTextSize);
        appendFirstRecord(heapSize, '^');
        textAppend(heapSize, "+", kTextSize);
        appendFirstRecord(heapSize, '&');
        textAppend(heapSize, ")", kTextSize);
        writeBuiltLine(out, heapSize);
    }
    fileWriteLine(out, "");
    fileWriteLine(out, "/* static variables */");
    // Only an uplink: with both sides in one program there is no downlink.
    fileWriteLine(out, "static objects uplink ;");
    fileWriteLine(out, "");
    writeQuelmClassInitOpening(out);
    fileWriteLine(out, "\tUpPCPCInit() ;");
    fileWriteLine(out, "");
    writeSchedulingGroup(out);
    fileWriteLine(out, "");
    writeDataflowGroup(out);
    fileWriteLine(out, "");
    fileWriteLine(out, "\t/* supervisor object class */");
    fileWriteLine(out, "\tSupObjectInit() ;");
    fileWriteLine(out, "");
    fileWriteLine(out, "\t/* dsp object class */");
    fileWriteLine(out, "\tDSPObjectInit() ;");
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
    writeSupClassInit(out);
    writeSupClassExport(out);
    writeDspClassInit(out);
    writeDspClassExport(out);
    writeSupUserInitOpening(out);
    // The DSP side's classes are set up here in the same program, where configsup.c looks them up
    // over its downlink instead.
    fileWriteLine(out, "\tdspClassInit() ;");
    fileWriteLine(out, "\tUDPConnectorInit() ;");
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
    writeHostUserOpen(out);
    writeUserConfigHead(out);
    fileWriteLine(out, "{");
    writeHostClassExports(out);
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
    writeUserCreate(out);
    fileWriteLine(out, "void userCycle(msg)");
    fileWriteLine(out, "\tobjects msg ;");
    fileWriteLine(out, "{");
    fileWriteLine(out, "\tforkCycle() ;");
    fileWriteLine(out, "\tif (msg) ;");
    fileWriteLine(out, "\t\treceive(uplink, msg) ;");
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
    fileWriteLine(out, "void userClose()");
    fileWriteLine(out, "{");
    fileWriteLine(out, "\tvmClose() ;");
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
    // Reports the first errno of open, write or close (0 when none) with the count of cut lines
    // and the first of them.
    return closeOutput(fileName, out);
}
