/*
 * Writes the fixed text blocks of the generated K&R C configuration files, a few of them filled
 * with class-list records through forEachRecord, writeRecordLines and appendFirstRecord. The
 * functions keep no state and depend on each other only through the generated text: prototypes,
 * externs and procedures written here must match the calls written elsewhere. The opening writers
 * leave a procedure open, and the caller finishes it with its own lines and closing brace.
 */
#include "config_texts.h"

#include "class_list.h"

namespace {

// Offers each class of the marker to the uplink under its own name.
void writeUplinkAdds(TextFile* out, const char* marker)
{
    // The record text stands twice, quoted as the exported name and bare as the object: record Foo
    // gives the line \tadd(uplink, "Foo", Foo) ;. The marker argument is a whole marker set here.
    forEachRecord(marker, [&](const char* name) { writeComposed(out, "\tadd(uplink, \"", name, "\", ", name, ") ;"); });
}

}  // namespace

void writeSupClassInit(TextFile* out)
{
    fileWriteLine(out, "void supClassInit()");
    fileWriteLine(out, "{");
    fileWriteLine(out, "\t/* application libraries */");
    // Each "$" record is a complete statement: record x(1) is written as a tab, then x(1), then "
    // ;".
    writeRecordLines(out, '$', "\t", " ;");
    fileWriteLine(out, "");
    fileWriteLine(out, "\t/* application classes */");
    // Record Foo becomes the call \tFooInit() ;, matching the prototype that
    // writeApplicationInitPrototypes declares.
    writeRecordLines(out, '@', "\t", "Init() ;");
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
}

void writeSupClassExport(TextFile* out)
{
    fileWriteLine(out, "void supClassExport()");
    fileWriteLine(out, "{");
    writeUplinkAdds(out, "@");
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
}

void writeDspClassInit(TextFile* out)
{
    fileWriteLine(out, "void dspClassInit()");
    fileWriteLine(out, "{");
    fileWriteLine(out, "\t/* application classes */");
    writeRecordLines(out, '#', "\t", "Init() ;");
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
}

void writeDspClassExport(TextFile* out)
{
    fileWriteLine(out, "void dspClassExport()");
    fileWriteLine(out, "{");
    fileWriteLine(out, "\t/* quelm classes */");
    // These five kernel classes are the ones writeDspKernelObjectExterns declares extern, so the
    // two lists must change together.
    fileWriteLine(out, "\tadd(uplink, \"Clock\", Clock) ;");
    fileWriteLine(out, "\tadd(uplink, \"FloatTerminal\", FloatTerminal) ;");
    fileWriteLine(out, "\tadd(uplink, \"IntTerminal\", IntTerminal) ;");
    fileWriteLine(out, "\tadd(uplink, \"Scheduler\", Scheduler) ;");
    fileWriteLine(out, "\tadd(uplink, \"Sequence\", Sequence) ;");
    fileWriteLine(out, "");
    fileWriteLine(out, "\t/* application classes */");
    writeUplinkAdds(out, "#");
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
}

void writeHostUserOpen(TextFile* out)
{
    fileWriteLine(out, "void userOpen()");
    fileWriteLine(out, "{\textern objects UpPCPC ;");
    fileWriteLine(out, "");
    fileWriteLine(out, "\t/* create uplink to host pc */");
    fileWriteLine(out, "\tuplink = new(UpPCPC, 0xE) ;");
    fileWriteLine(out, "\tadd(uplink, \"uplink\", uplink) ;");
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
}

void writeUserCreate(TextFile* out)
{
    fileWriteLine(out, "void userCreate(param)");
    fileWriteLine(out, "\tint param ;");
    fileWriteLine(out, "{");
    fileWriteLine(out, "\t/* create virtual machine */");
    fileWriteLine(out, "\tvmCreate(param) ;");
    fileWriteLine(out, "\tvmConnect() ;");
    fileWriteLine(out, "\tvmExport(uplink) ;");
    fileWriteLine(out, "}");
    fileWriteLine(out, "");
}

void writeHeapSizeDefinition(TextFile* out, char marker)
{
    char definition[kTextSize];
    textCopy(definition, "#define HEAPSIZE ", kTextSize);
    // With no record of the marker nothing is written, so the bare prefix never reaches the file;
    // a found record such as &200000 gives #define HEAPSIZE 200000.
    if (appendFirstRecord(definition, marker)) {
        writeBuiltLine(out, definition);
    }
}

void writeElementalGroup(TextFile* out)
{
    // Groups write no blank line of their own, so the caller places the separators.
    fileWriteLine(out, "\t/* quelm elemental classes */");
    fileWriteLine(out, "\tObjectInit() ;");
    fileWriteLine(out, "\tClassInit() ;");
    fileWriteLine(out, "\tListInit() ;");
    fileWriteLine(out, "\tDictionaryInit() ;");
}

void writeSchedulingGroup(TextFile* out)
{
    fileWriteLine(out, "\t/* quelm scheduling classes */");
    fileWriteLine(out, "\tClockInit() ;");
    fileWriteLine(out, "\tSchedulerInit() ;");
    fileWriteLine(out, "\tSequenceInit() ;");
    fileWriteLine(out, "\tTaskInit() ;");
}

void writeDataflowGroup(TextFile* out)
{
    fileWriteLine(out, "\t/* quelm dataflow classes */");
    fileWriteLine(out, "\tTerminalInit() ;");
    fileWriteLine(out, "\tFloatTerminalInit() ;");
    fileWriteLine(out, "\tIntTerminalInit() ;");
}

void writeDspKernelObjectExterns(TextFile* out)
{
    fileWriteLine(out, "/* dsp quelm class objects */");
    // These are the same five classes that writeDspClassExport adds to the uplink by name.
    fileWriteLine(out, "extern objects Clock ;");
    fileWriteLine(out, "extern objects FloatTerminal ;");
    fileWriteLine(out, "extern objects IntTerminal ;");
    fileWriteLine(out, "extern objects Scheduler ;");
    fileWriteLine(out, "extern objects Sequence ;");
}

void writeQuelmCorePrototypes(TextFile* out)
{
    fileWriteLine(out, "/* quelm class initialization procedures */");
    fileWriteLine(out, "extern void ObjectInit() ;");
    fileWriteLine(out, "extern void ClassInit() ;");
    fileWriteLine(out, "extern void ListInit() ;");
    fileWriteLine(out, "extern void DictionaryInit() ;");
    // MessageInit is declared for every configuration because writeQuelmClassInitOpening always
    // calls it.
    fileWriteLine(out, "extern void MessageInit() ;");
}

void writeDspKernelPrototypes(TextFile* out)
{
    // There is one prototype for each call in writeSchedulingGroup and writeDataflowGroup, in the
    // same order.
    fileWriteLine(out, "extern void ClockInit() ;");
    fileWriteLine(out, "extern void SchedulerInit() ;");
    fileWriteLine(out, "extern void SequenceInit() ;");
    fileWriteLine(out, "extern void TaskInit() ;");
    fileWriteLine(out, "extern void TerminalInit() ;");
    fileWriteLine(out, "extern void FloatTerminalInit() ;");
    fileWriteLine(out, "extern void IntTerminalInit() ;");
}

void writeApplicationInitPrototypes(TextFile* out, char marker)
{
    fileWriteLine(out, "/* application class initialization procedures */");
    // Record Foo gives extern void FooInit() ;.
    writeRecordLines(out, marker, "extern void ", "Init() ;");
}

void writeQuelmClassInitOpening(TextFile* out)
{
    fileWriteLine(out, "/* initialization procedures */");
    fileWriteLine(out, "");
    fileWriteLine(out, "void quelmClassInit()");
    fileWriteLine(out, "{");
    writeElementalGroup(out);
    fileWriteLine(out, "");
    fileWriteLine(out, "\t/* quelm link classes */");
    // quelmClassInit stays open here; the caller adds its own link classes, further groups and the
    // closing brace.
    fileWriteLine(out, "\tMessageInit() ;");
}

void writeSupUserInitOpening(TextFile* out)
{
    fileWriteLine(out, "/* user procedures */");
    fileWriteLine(out, "");
    fileWriteLine(out, "void userInit()");
    fileWriteLine(out, "{");
    // HEAPSIZE must be defined earlier in the same file, as writeHeapSizeDefinition does when the
    // list has the heap record.
    fileWriteLine(out, "\theapInit(HEAPSIZE) ;");
    fileWriteLine(out, "\tsockStartup() ;");
    fileWriteLine(out, "\tquelmClassInit() ;");
    fileWriteLine(out, "\tsupClassInit() ;");
}

void writeUserConfigHead(TextFile* out)
{
    // Old-style parameter declarations follow the head; the caller writes the opening brace and
    // the body.
    fileWriteLine(out, "void userConfig(dspNode, dspName, dspIPName)");
    fileWriteLine(out, "\tunsigned int dspNode ;");
    fileWriteLine(out, "\tchar *dspName ;");
    fileWriteLine(out, "\tchar *dspIPName ;");
}

void writeHostClassExports(TextFile* out)
{
    fileWriteLine(out, "\t/* make supervisor classes available to host */");
    // These lines call the procedures that writeSupClassExport and writeDspClassExport define, so
    // the file needs those as well.
    fileWriteLine(out, "\tsupClassExport() ;");
    fileWriteLine(out, "");
    fileWriteLine(out, "\t/* make dsp classes available to host */");
    fileWriteLine(out, "\tdspClassExport() ;");
}
