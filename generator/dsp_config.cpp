// configdsp.c: the DSP node, which talks only to the supervisor over its
// uplink and reboots when it is closed.

#include "class_list.h"
#include "config_texts.h"
#include "passes.h"

// Writes configdsp.c in one fixed order: declarations and prototypes first, then the definitions,
// quelmClassInit, the class init and export procedures, and last the user procedures that call
// them. Each shared text must land where its names are already declared.
WriteStatus writeDspConfig()
{
    const char* fileName = "configdsp.c";
    TextFile* out = fileOpenWrite(fileName);
    fileWriteLine(out, "/* configdsp.c:  dsp configuration */");
    fileWriteLine(out, "");
    fileWriteLine(out, "#include \"Object.h\"");
    fileWriteLine(out, "");
    writeDspKernelObjectExterns(out);
    fileWriteLine(out, "");
    fileWriteLine(out, "/* application class objects */");
    // Record Foo gives extern objects Foo ;, the object that writeDspClassExport later offers on
    // the uplink by name.
    writeRecordLines(out, '#', "extern objects ", " ;");
    fileWriteLine(out, "");
    writeQuelmCorePrototypes(out);
    // UpSockPPCInit, the DSP's own link class, is not in the shared prototypes; it is called right
    // after MessageInit below.
    fileWriteLine(out, "extern void UpSockPPCInit() ;");
    writeDspKernelPrototypes(out);
    fileWriteLine(out, "extern void DSPObjectInit() ;");
    fileWriteLine(out, "");
    writeApplicationInitPrototypes(out, '#');
    fileWriteLine(out, "");
    fileWriteLine(out, "/* definitions */");
    // The "&" record holds the DSP heap size that userInit passes to heapInit.
    writeHeapSizeDefinition(out, '&');
    fileWriteLine(out, "#define CLOSE_DELAY 500");
    fileWriteLine(out, "");
    fileWriteLine(out, "/* static variables */");
    // The shared export text refers to uplink, so this static must stand before it; userOpen
    // assigns it.
    fileWriteLine(out, "static objects uplink ;");
    fileWriteLine(out, "");
    writeQuelmClassInitOpening(out);
    // This call is added after the MessageInit call that writeQuelmClassInitOpening leaves open;
    // the groups and DSPObjectInit follow before the closing brace.
    fileWriteLine(out, "\tUpSockPPCInit() ;");
    fileWriteLine(out, "");
    writeSchedulingGroup(out);
    fileWriteLine(out, "");
    writeDataflowGroup(out);
    fileWriteLine(out, "");
    fileWriteLine(out, "\t/* dsp object class */");
    fileWriteLine(out, "\tDSPObjectInit() ;");
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
    // These are placed after quelmClassInit and before userInit and userOpen, which call
    // dspClassInit and dspClassExport.
    writeDspClassInit(out);
    writeDspClassExport(out);
    fileWriteLine(out, "/* user procedures */");
    fileWriteLine(out, "");
    fileWriteLine(out, "void userInit()");
    fileWriteLine(out, "{\textern void heapInit() ;");
    fileWriteLine(out, "");
    fileWriteLine(out, "\theapInit(HEAPSIZE) ;");
    fileWriteLine(out, "\tquelmClassInit() ;");
    fileWriteLine(out, "\tdspClassInit() ;");
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
    fileWriteLine(out, "void userOpen(nodeNumber)");
    fileWriteLine(out, "\tint nodeNumber ;");
    fileWriteLine(out, "{\textern objects UpSockPPC ;");
    fileWriteLine(out, "");
    fileWriteLine(out, "\t/* create uplink to supervisor */");
    // The node number comes from userOpen's own parameter.
    fileWriteLine(out, "\tuplink = new(UpSockPPC, nodeNumber) ;");
    fileWriteLine(out, "\tadd(uplink, \"uplink\", uplink) ;");
    fileWriteLine(out, "");
    fileWriteLine(out, "\t/* make dsp classes available to supervisor */");
    fileWriteLine(out, "\tdspClassExport() ;");
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
    fileWriteLine(out, "void userTest()");
    fileWriteLine(out, "{\textern void printf() ;");
    fileWriteLine(out, "");
    fileWriteLine(out, "\tprintf(\"I am a very happy clam!\\n\") ;");
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
    fileWriteLine(out, "void userCycle()");
    fileWriteLine(out, "{\textern void forkCycle() ;");
    fileWriteLine(out, "");
    fileWriteLine(out, "\treceive(uplink) ;");
    fileWriteLine(out, "\tforkCycle() ;");
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
    fileWriteLine(out, "void userClose()");
    fileWriteLine(out, "{\textern void sleep() ;");
    fileWriteLine(out, "\textern void heapDispose() ;");
    fileWriteLine(out, "\textern void sockShutdown() ;");
    fileWriteLine(out, "\textern void reboot() ;");
    fileWriteLine(out, "");
    // userClose waits CLOSE_DELAY, then closes the uplink before freeing the heap and shutting
    // sockets down, and reboots last.
    fileWriteLine(out, "\tsleep(CLOSE_DELAY) ;");
    fileWriteLine(out, "\tclose(uplink) ;");
    fileWriteLine(out, "\theapDispose() ;");
    fileWriteLine(out, "\tsockShutdown() ;");
    fileWriteLine(out, "\treboot() ;");
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
    return closeOutput(fileName, out);
}
