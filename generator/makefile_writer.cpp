// makefile: builds the DSP node's relocatable object for a PowerPC 604 board
// under VxWorks (Tornado 1.01, GNU tools), and the two hardware objects.

#include "class_list.h"
#include "passes.h"

namespace {

// One object line per "#" class and "%" module, interleaved as they stand in
// the list. Each line is continued with " \" only once the next record shows
// that it is not the last, so the last line ends bare; the empty line after
// the scan ends it (or, with no records, stands alone after the fixed
// objects).
void writeApplicationObjects(TextFile* out)
{
    // Counts the object lines written so far; only the first one gets no continuation before it.
    int written = 0;
    forEachRecord("#%", [&](const char* name) {
        if (written > 0) {
            fileWriteLine(out, " \\");
        }
        char object[kTextSize];
        // When composeText reports a cut, fileNoteCutLine records it so that it counts among the
        // file's cut lines; the shortened object is still written.
        if (composeText(object, "\t$(LIBDSP)/", name, ".o")) {
            fileNoteCutLine(out);
        }
        // No newline is written here: the next continuation or the empty line after the scan ends
        // this line.
        fileWrite(out, object);
        ++written;
    });
    // With no records this is an empty line after the backslash of generic.o, which ends
    // appObjects.
    fileWriteLine(out, "");
}

}  // namespace

// Writes the makefile as fixed text, and only the appObjects list depends on the class list. The
// targets build bin/quelm.o by a relocatable link of all objects, plus the two hardware objects.
WriteStatus writeMakefile()
{
    const char* fileName = "makefile";
    TextFile* out = fileOpenWrite(fileName);
    fileWriteLine(out, "# Makefile -- For QUELM on PPC with VxWorks Tornado 1.01");
    fileWriteLine(out, "");
    fileWriteLine(out, "APPCON    = AppCon");
    fileWriteLine(out, "APPDSP    = AppDsp");
    fileWriteLine(out, "QUELMDSP  = QuelmDsp");
    fileWriteLine(out, "QUELMHARD = QuelmHard");
    fileWriteLine(out, "QUELMCOM  = QuelmCom");
    fileWriteLine(out, "DESTDIR   = bin");
    fileWriteLine(out, "LIBDSP\t  = Workspace/LibDsp");
    fileWriteLine(out, "");
    fileWriteLine(out, "# Source and include file directories for automatic search");
    fileWriteLine(out, "");
    fileWriteLine(out, "VPATH = $(QUELMDSP) $(QUELMHARD) $(QUELMCOM) $(APPDSP) $(APPCON)");
    fileWriteLine(out, "EXTRA_INCLUDE = -I$(QUELMDSP) -I$(QUELMHARD) -I$(QUELMCOM) -I$(APPDSP) -I$(APPCON)");
    fileWriteLine(out, "");
    fileWriteLine(out, "# Build Targets:");
    fileWriteLine(out, "");
    fileWriteLine(out, "updateAll      : updateQuelm updateVxSocket");
    // updateAll builds only quelm.o and vxSocket.o; vxSerial.o is built only through
    // updateVxSerial.
    fileWriteLine(out, "updateQuelm    : $(DESTDIR)/quelm.o");
    fileWriteLine(out, "updateVxSocket : $(DESTDIR)/vxSocket.o");
    fileWriteLine(out, "updateVxSerial : $(DESTDIR)/vxSerial.o");
    fileWriteLine(out, "");
    fileWriteLine(out, "clean :");
    // The clean rule is a del command on backslash paths, run by the build host's shell.
    fileWriteLine(out, "\tdel /F /Q Workspace\\LibDsp\\*.o");
    fileWriteLine(out, "");
    fileWriteLine(out, "# Extra compiler and linker flags");
    fileWriteLine(out, "# For debugging, use the commented (-O0 -gdwarf) line:");
    fileWriteLine(out, "# ADDED_CFLAGS = -O0 -gdwarf -D_GNU_TOOL -DQUELM");
    fileWriteLine(out, "");
    fileWriteLine(out, "ADDED_CFLAGS = -O2 -D_GNU_TOOL -DQUELM");
    fileWriteLine(out, "");
    fileWriteLine(out, "# VxWorks headers and variables");
    fileWriteLine(out, "");
    fileWriteLine(out, "CPU = PPC604");
    fileWriteLine(out, "CPU_FAMILY = PPC");
    fileWriteLine(out, "TOOL = gnu");
    fileWriteLine(out, "");
    fileWriteLine(out, "include $(WIND_BASE)/target/h/make\\defs.bsp");
    fileWriteLine(out, "include $(WIND_BASE)/target/h/make\\make.$(CPU)$(TOOL)");
    fileWriteLine(out, "include $(WIND_BASE)/target/h/make\\defs.$(WIND_HOST_TYPE)");
    fileWriteLine(out, "");
    fileWriteLine(out, "# Quelm kernel object files");
    fileWriteLine(out, "");
    fileWriteLine(out, "appObjects = \\");
    // The fixed objects end with a backslash because writeApplicationObjects always writes at
    // least one more line.
    fileWriteLine(out, "\t$(LIBDSP)/configdsp.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/generic.o \\");
    writeApplicationObjects(out);
    fileWriteLine(out, "");
    fileWriteLine(out, "quelmObjects = \\");
    fileWriteLine(out, "\t$(LIBDSP)/Class.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/Dictionary.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/fork.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/Link.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/List.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/Message.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/method.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/numConvert.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/Object.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/strnew.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/DSPObject.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/FloatTerminal.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/IntTerminal.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/Clock.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/Scheduler.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/Sequence.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/Task.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/Terminal.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/UpSockPPC.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/vxAsm.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/vxExcept.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/vxMain.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/vxMapVME.o \\");
    fileWriteLine(out, "\t$(LIBDSP)/vxMisc.o \\");
    // The last entry has no backslash, which ends quelmObjects.
    fileWriteLine(out, "\t$(LIBDSP)/vxMemory.o");
    fileWriteLine(out, "");
    fileWriteLine(out, "# Rules to compile modules");
    fileWriteLine(out, "");
    fileWriteLine(out, "$(LIBDSP)/%.o : %.c");
    // Each source found through VPATH compiles into LIBDSP; $* is the stem, so Class.c gives
    // $(LIBDSP)/Class.o.
    fileWriteLine(out, "\t$(CC) $(CFLAGS) -c $< -o $(LIBDSP)/$*.o");
    fileWriteLine(out, "");
    fileWriteLine(out, "$(DESTDIR)/quelm.o : $(appObjects) $(quelmObjects)");
    // -r makes a relocatable object from both lists rather than a finished executable.
    fileWriteLine(out, "\t$(LD) $(LFLAGS) -r -o $@ $(appObjects) $(quelmObjects)");
    fileWriteLine(out, "");
    fileWriteLine(out, "$(DESTDIR)/vxSocket.o : $(QUELMHARD)/vxSocket.c");
    // This is an explicit rule, so GNU make sets $* to the target less its .o suffix,
    // bin/vxSocket, and the output is bin/vxSocket.o.
    fileWriteLine(out, "\t$(CC) $(CFLAGS) -c $(QUELMHARD)/vxSocket.c -o $*.o");
    fileWriteLine(out, "");
    fileWriteLine(out, "$(DESTDIR)/vxSerial.o : $(QUELMHARD)/vxSerial.c");
    fileWriteLine(out, "\t$(CC) $(CFLAGS) -c $(QUELMHARD)/vxSerial.c -o $*.o");
    // The file ends without a blank line; closeOutput gives the status that main reports.
    return closeOutput(fileName, out);
}
