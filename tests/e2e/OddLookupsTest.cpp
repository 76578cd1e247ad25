// A host that asks the plug-in about what it does not have: parameter, unit, bus and class
// indexes below 0 or past the last, parameter ids and program lists that are not there, MIDI
// channels and controllers outside the table; and a host that hands it texts and values that
// are no finite number. Each is answered with a refusal (kInvalidArgument, or kResultFalse where
// the interface gives that meaning), nothing is thrown across the interface or read outside a
// table, what the plug-in has is answered as before, and the instance sings on.
// The calls are made in a process of their own: one that ends the host's process is one failed
// case, not the end of the test program.
#include "tests/support/DirectHostKit.h"
#include "tools/Vst3Module.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <pluginterfaces/vst/ivstunits.h>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
// What went wrong in the process that asks, one line each, written at once: what went wrong
// before a call that ends the process is seen too.
struct Report
{
    // Set by any failed check and never cleared; the child process turns it into exit code 1.
    bool failed = false;

    // Returns quietly on success; a failed check never stops the lookup, so every later check of
    // the same case still runs and prints its own line.
    void expect (bool ok, const std::string& what)
    {
        if (ok)
            return;
        failed = true;
        // The flush matters because the child ends with std::_Exit, which does not flush C
        // streams; without it a line could be lost with the process.
        std::fprintf (stderr, "%s\n", what.c_str());
        std::fflush (stderr);
    }
};

// Names the result codes these checks compare against, for readable messages; any other code is
// printed as its decimal number.
std::string nameOf (tresult r)
{
    switch (r)
    {
        case kResultOk: return "kResultOk";
        case kResultFalse: return "kResultFalse";
        case kInvalidArgument: return "kInvalidArgument";
        case kNotImplemented: return "kNotImplemented";
        case kNoInterface: return "kNoInterface";
        default: return std::to_string (r);
    }
}

// Only the exact wanted code passes: a refusal with kResultFalse where kInvalidArgument is wanted
// is a failure, reported as e.g. "getUnitInfo (-1) on the controller: kResultFalse, not
// kInvalidArgument".
void expectAnswer (Report& report, tresult wanted, tresult got, const std::string& call)
{
    report.expect (got == wanted, call + ": " + nameOf (got) + ", not " + nameOf (wanted));
}

// The second slot is overwritten by indexesOutside with the table's count; INT_MIN and INT_MAX
// reach both ends of int32.
const int32 outOfRange[] = { -1, 0 /* the count */, INT_MIN, INT_MAX };

// The indexes below 0 or past the last of a table of `count`.
std::vector<int32> indexesOutside (int32 count)
{
    // For a table of 70 this gives { -1, 70, INT_MIN, INT_MAX }; for an empty table index 0 is
    // itself outside, giving { -1, 0, INT_MIN, INT_MAX }.
    std::vector<int32> indexes (std::begin (outOfRange), std::end (outOfRange));
    indexes[1] = count;
    return indexes;
}

// Every index outside a table of `count` is refused by `ask (index)`.
template <typename Ask>
void expectIndexesRefused (Report& report, int32 count, const std::string& call, Ask&& ask)
{
    // The index is appended to the call's name, so a failure reads as "getParameterInfo (70):
    // ...".
    for (const auto index : indexesOutside (count))
        expectAnswer (report, kInvalidArgument, ask (index), call + " (" + std::to_string (index) + ")");
}

// Widens each byte to one UTF-16 unit, which is only right for ASCII; every text passed here is
// ASCII.
std::u16string text16 (const std::string& s) { return std::u16string (s.begin(), s.end()); }

// Stops at the first zero unit or after 128 units, and narrows each unit to a char by a plain
// cast, so only ASCII texts come back intact.
std::string text8 (const Vst::String128 s)
{
    std::string out;
    for (int i = 0; i < 128 && s[i] != 0; ++i)
        out += (char) s[i];
    return out;
}

// A note sung for 0.2 s: finite, clipped and heard.
bool sings (DirectVst3Host& host)
{
    // Channel 0's energy is summed as rms squared times the block length, so sqrt (sum / samples)
    // is the RMS over all 20 blocks: with rms 0.1 in each, sum = 0.01 * 512 * 20 = 102.4 over
    // 10240 samples, giving 0.1.
    double sum = 0.0;
    int samples = 0;
    for (int block = 0; block < 20; ++block)
    {
        Vst3EventList events;
        // One note-on in the first block only; the following 19 blocks hear it sustain.
        if (block == 0)
            events.noteOn (0, 57, 0.8f);
        // Any block that is not processed, or any channel with non-finite or unclipped samples,
        // ends the check at once with false.
        if (host.process (512, nullptr, &events) != kResultOk)
            return false;
        for (int ch = 0; ch < 2; ++ch)
            if (! direct::finiteAndClipped (host.output (ch)))
                return false;
        sum += std::pow (direct::rms (host.output (0)), 2.0) * 512;
        samples += 512;
    }
    // The note is released after the measurement so it does not sound on into a later call; the
    // result of this last block is not checked.
    Vst3EventList release;
    release.noteOff (0, 57);
    host.process (512, nullptr, &release);
    // Passes only when the overall RMS is above 1e-3.
    return std::sqrt (sum / samples) > 1.0e-3;
}

// The ids of an instance's parameters, and ids it does not have.
std::set<Vst::ParamID> knownIds (const DirectVst3Host& host)
{
    std::set<Vst::ParamID> ids;
    for (const auto& info : host.parameters())
        ids.insert (info.id);
    return ids;
}

// Keeps only the candidates that are not ids of the instance, so it can return fewer than the
// eight listed.
std::vector<Vst::ParamID> unknownIds (const DirectVst3Host& host)
{
    const auto known = knownIds (host);
    std::vector<Vst::ParamID> ids;
    // Around JUCE's own ids ('prst' for a program list of more than one program, the MIDI
    // controller parameters from 'mdm*'), the ends of the range, and the host's "no parameter".
    for (const Vst::ParamID id : { 0u, 1u, 0x70727374u, 0x6d636d00u - 1u, 0x6d636d00u + 16u * Vst::kCountCtrlNumber,
                                   0x7fffffffu, 0x80000000u, Vst::kNoParamId })
        if (known.count (id) == 0)
            ids.push_back (id);
    return ids;
}

struct OddLookup
{
    const char* name;
    std::function<void (DirectVst3Host&, Report&)> ask;
};

const OddLookup oddLookups[] = {
    { "ParameterInfoAtIndexesOutsideTheList", [] (DirectVst3Host& host, Report& report)
      {
          // Asks the controller directly, bypassing any checks the host kit makes of its own.
          auto* controller = host.controller();
          const auto count = controller->getParameterCount();
          // One info struct is reused for every call; only the answers are compared, not what the
          // struct holds.
          Vst::ParameterInfo info {};
          expectIndexesRefused (report, count, "getParameterInfo", [&] (int32 i) { return controller->getParameterInfo (i, info); });
          // The first and last index must still answer, which assumes the controller has at least
          // one parameter.
          for (const auto index : { 0, count - 1 })
          {
              expectAnswer (report, kResultOk, controller->getParameterInfo (index, info),
                            "getParameterInfo (" + std::to_string (index) + "), a parameter it has");
          }
      } },
    { "StringValueAndNormalisedCallsWithUnknownIds", [] (DirectVst3Host& host, Report& report)
      {
          auto* controller = host.controller();
          const auto ids = unknownIds (host);
          // At most two of the eight candidates may be real ids, or there is too little to ask
          // about.
          report.expect (ids.size() >= 6, "too few unknown ids to ask for");

          for (const auto id : ids)
          {
              const auto name = " for the unknown id " + std::to_string (id);
              Vst::String128 string {};
              expectAnswer (report, kInvalidArgument, controller->getParamStringByValue (id, 0.5, string),
                            "getParamStringByValue" + name);
              auto text = text16 ("0.5");
              // Preset to 0.25 so any write by a refused call shows in the check below.
              Vst::ParamValue value = 0.25;
              expectAnswer (report, kInvalidArgument,
                            controller->getParamValueByString (id, (Vst::TChar*) text.data(), value),
                            "getParamValueByString" + name);
              report.expect (value == 0.25, "getParamValueByString" + name + " wrote a value");
              expectAnswer (report, kInvalidArgument, controller->setParamNormalized (id, 0.5), "setParamNormalized" + name);
              // An unknown id must read as 0.0, not as some other parameter's value.
              report.expect (controller->getParamNormalized (id) == 0.0, "getParamNormalized" + name + " is not 0");
              // For unknown ids the conversions only have to give finite numbers; their values are
              // not checked.
              report.expect (std::isfinite (controller->normalizedParamToPlain (id, 0.5))
                                 && std::isfinite (controller->plainParamToNormalized (id, 0.5)),
                             "a plain/normalised conversion" + name + " is no finite number");
          }

          // The ids it has are answered.
          const auto pw1 = *host.findParameter ("pw1");
          // The refusals above must not break answers for a real id: pw1 at 0.5 is shown with two
          // decimals as "0.50", and "0.75" must read back within 1e-6.
          Vst::String128 string {};
          expectAnswer (report, kResultOk, controller->getParamStringByValue (pw1, 0.5, string), "getParamStringByValue (pw1)");
          report.expect (text8 (string) == "0.50", "the text of pw1 at 0.5 is \"" + text8 (string) + "\"");
          auto text = text16 ("0.75");
          Vst::ParamValue value = 0.0;
          expectAnswer (report, kResultOk, controller->getParamValueByString (pw1, (Vst::TChar*) text.data(), value),
                        "getParamValueByString (pw1, \"0.75\")");
          report.expect (std::abs (value - 0.75) < 1.0e-6, "pw1's \"0.75\" read as " + std::to_string (value));
      } },
    { "TextsOfValuesThatAreNoFiniteNumber", [] (DirectVst3Host& host, Report& report)
      {
          auto* controller = host.controller();
          std::vector<std::pair<std::string, Vst::ParamID>> ids;
          // A mix of the synth's parameters, plus the wrapper's bypass and a MIDI controller
          // parameter below; each must be found, as the optional is dereferenced unchecked.
          for (const auto* id : { "ps1", "attack1", "volume1", "bpfilter1", "lfowave", "tunings", "a4tune", "voices" })
              ids.push_back ({ id, *host.findParameter (id) });
          ids.push_back ({ "the bypass", *host.bypassParameter() });
          ids.push_back ({ "MIDI CC 7", *host.midiControllerParameter (0, 7) });

          for (const auto& [name, id] : ids)
          {
              // Each non-finite value must be refused with kInvalidArgument for every parameter
              // listed.
              for (const auto value : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity() })
              {
                  Vst::String128 string {};
                  expectAnswer (report, kInvalidArgument, controller->getParamStringByValue (id, value, string),
                                "getParamStringByValue (" + name + ", " + std::to_string (value) + ")");
              }

              // Beyond 0..1 a value is its end's.
              Vst::String128 atEnd {}, beyond {};
              // Each pair is an end of the normalised range and a value past it: 1e300 must show
              // the same text as 1.0, and -5 the same text as 0.0; the end's own answer is not
              // checked.
              for (const auto& [end, past] : { std::pair { 1.0, 1.0e300 }, std::pair { 0.0, -5.0 } })
              {
                  controller->getParamStringByValue (id, end, atEnd);
                  expectAnswer (report, kResultOk, controller->getParamStringByValue (id, past, beyond),
                                "getParamStringByValue (" + name + ", " + std::to_string (past) + ")");
                  report.expect (text8 (beyond) == text8 (atEnd), name + " at " + std::to_string (past) + " reads \""
                                                                      + text8 (beyond) + "\", at its end \"" + text8 (atEnd) + "\"");
              }
          }
      } },
    { "UnitsAndProgramListsTheControllerAndTheComponentDoNotHave", [] (DirectVst3Host& host, Report& report)
      {
          // Both the controller and the component are asked for IUnitInfo; a side without it is
          // one failure and the loop goes on to the other side.
          for (auto [side, units] : { std::pair { "controller", FUnknownPtr<Vst::IUnitInfo> (host.controller()) },
                                      std::pair { "component", FUnknownPtr<Vst::IUnitInfo> (host.component()) } })
          {
              if (units == nullptr)
              {
                  report.expect (false, std::string ("the ") + side + " has no IUnitInfo");
                  continue;
              }
              const auto on = std::string (" on the ") + side;

              Vst::UnitInfo unitInfo {};
              expectIndexesRefused (report, units->getUnitCount(), "getUnitInfo" + on,
                                    [&] (int32 i) { return units->getUnitInfo (i, unitInfo); });
              // Unit 0 must answer, so each side is assumed to have at least one unit.
              expectAnswer (report, kResultOk, units->getUnitInfo (0, unitInfo), "getUnitInfo (0)" + on);

              Vst::ProgramListInfo listInfo {};
              expectIndexesRefused (report, units->getProgramListCount(), "getProgramListInfo" + on,
                                    [&] (int32 i) { return units->getProgramListInfo (i, listInfo); });

              // The first program list is read for its id and program count, which the calls below
              // build on.
              Vst::ProgramListInfo list {};
              expectAnswer (report, kResultOk, units->getProgramListInfo (0, list), "getProgramListInfo (0)" + on);
              Vst::String128 name {};
              expectAnswer (report, kResultOk, units->getProgramName (list.id, 0, name), "getProgramName (0)" + on);

              // With a list of 1 program these are programs -1, 1, INT_MIN and INT_MAX; each of
              // the four program calls must refuse each of them.
              for (const auto program : indexesOutside (list.programCount))
              {
                  const auto which = " (program " + std::to_string (program) + ")" + on;
                  expectAnswer (report, kInvalidArgument, units->getProgramName (list.id, program, name), "getProgramName" + which);
                  expectAnswer (report, kInvalidArgument, units->hasProgramPitchNames (list.id, program),
                                "hasProgramPitchNames" + which);
                  expectAnswer (report, kInvalidArgument, units->getProgramPitchName (list.id, program, 60, name),
                                "getProgramPitchName" + which);
                  expectAnswer (report, kInvalidArgument, units->getProgramInfo (list.id, program, "name", name),
                                "getProgramInfo" + which);
              }
              // List ids next to the real one and negative ones, which assumes no other list holds
              // list.id plus or minus 1.
              for (const auto otherList : { list.id + 1, list.id - 1, -1, INT_MIN })
              {
                  const auto which = " (list " + std::to_string (otherList) + ")" + on;
                  expectAnswer (report, kInvalidArgument, units->getProgramName (otherList, 0, name), "getProgramName" + which);
                  expectAnswer (report, kInvalidArgument, units->hasProgramPitchNames (otherList, 0), "hasProgramPitchNames" + which);
                  // A null stream is passed, since the call must be refused on the list id before
                  // any data is read.
                  expectAnswer (report, kInvalidArgument, units->setUnitProgramData (otherList, 0, nullptr),
                                "setUnitProgramData" + which);
              }
              // 12345 is taken as an id no unit has.
              expectAnswer (report, kInvalidArgument, units->selectUnit (12345), "selectUnit (12345)" + on);

              // Preset to 77; the channel 1 call only has to answer kResultOk, the unit it writes
              // is not compared.
              Vst::UnitID unit = 77;
              expectAnswer (report, kResultOk, units->getUnitByBus (Vst::kAudio, Vst::kOutput, 0, 1, unit),
                            "getUnitByBus of the output's second channel" + on);
              // Second and negative output buses, a third and a negative channel, an audio input,
              // a second event bus, event channel 16, an event output, media type 7, direction 5,
              // and both int32 extremes.
              const struct { Vst::MediaType type; Vst::BusDirection direction; int32 bus, channel; } noBuses[] = {
                  { Vst::kAudio, Vst::kOutput, 1, 0 }, { Vst::kAudio, Vst::kOutput, -1, 0 }, { Vst::kAudio, Vst::kOutput, 0, 2 },
                  { Vst::kAudio, Vst::kOutput, 0, -1 }, { Vst::kAudio, Vst::kInput, 0, 0 }, { Vst::kEvent, Vst::kInput, 1, 0 },
                  { Vst::kEvent, Vst::kInput, 0, 16 }, { Vst::kEvent, Vst::kOutput, 0, 0 }, { 7, Vst::kOutput, 0, 0 },
                  { Vst::kAudio, 5, 0, 0 }, { Vst::kAudio, Vst::kOutput, INT_MAX, INT_MIN },
              };
              for (const auto& b : noBuses)
                  expectAnswer (report, kInvalidArgument, units->getUnitByBus (b.type, b.direction, b.bus, b.channel, unit),
                                "getUnitByBus (" + std::to_string (b.type) + ", " + std::to_string (b.direction) + ", "
                                    + std::to_string (b.bus) + ", " + std::to_string (b.channel) + ")" + on);
          }
      } },
    { "MidiControllerAssignmentsOutsideTheTable", [] (DirectVst3Host& host, Report& report)
      {
          // The assignment calls run on the controller; without IMidiMapping the case fails once
          // and asks nothing more.
          FUnknownPtr<Vst::IMidiMapping> mapping (host.controller());
          if (mapping == nullptr)
              return report.expect (false, "the controller has no IMidiMapping");

          // Bus other than 0, channel outside 0..15, or controller outside 0 to kCountCtrlNumber -
          // 1; each must give kResultFalse.
          const struct { int32 bus; int16 channel; Vst::CtrlNumber controller; } outside[] = {
              { 1, 0, 7 }, { -1, 0, 7 }, { INT_MAX, 0, 7 }, { 0, -1, 7 }, { 0, 16, 7 }, { 0, SHRT_MIN, 7 }, { 0, SHRT_MAX, 7 },
              { 0, 0, -1 }, { 0, 0, Vst::kCountCtrlNumber }, { 0, 0, SHRT_MIN }, { 0, 0, SHRT_MAX },
          };
          for (const auto& o : outside)
          {
              // Preset so a written id could be seen, though after a refusal it is not compared.
              Vst::ParamID id = 4242;
              expectAnswer (report, kResultFalse, mapping->getMidiControllerAssignment (o.bus, o.channel, o.controller, id),
                            "getMidiControllerAssignment (" + std::to_string (o.bus) + ", " + std::to_string (o.channel) + ", "
                                + std::to_string (o.controller) + ")");
          }

          const auto known = knownIds (host);
          // The table's two corners, channel 0 controller 0 and channel 15 the last controller,
          // must map to an id of the instance's parameter list.
          for (const auto& [channel, controller] : { std::pair<int16, int16> { 0, 0 }, { 15, Vst::kCountCtrlNumber - 1 } })
          {
              Vst::ParamID id = 4242;
              expectAnswer (report, kResultOk, mapping->getMidiControllerAssignment (0, channel, controller, id),
                            "getMidiControllerAssignment of channel " + std::to_string (channel) + ", controller " + std::to_string (controller));
              report.expect (known.count (id) == 1, "a mapped controller's parameter " + std::to_string (id) + " is not one of the list's");
          }
      } },
    { "FactoryClassesOutsideItsTable", [] (DirectVst3Host&, Report& report)
      {
          // A second module is opened from the bundle path, so the factory is asked apart from the
          // host's instance.
          std::string error;
          const auto module = Vst3Module::open (BRENVALE_VST3_PATH, error);
          if (module == nullptr)
              return report.expect (false, error);

          auto* factory = module->factory();
          FUnknownPtr<IPluginFactory2> factory2 (factory);
          FUnknownPtr<IPluginFactory3> factory3 (factory);
          // All three class-info calls are asked, so the factory must offer both IPluginFactory2
          // and IPluginFactory3.
          if (factory2 == nullptr || factory3 == nullptr)
              return report.expect (false, "the factory is not an IPluginFactory3");

          const auto count = factory->countClasses();
          PClassInfo info {};
          PClassInfo2 info2 {};
          PClassInfoW infoW {};
          // The same four outside indexes are put to each of the three class-info calls.
          expectIndexesRefused (report, count, "getClassInfo", [&] (int32 i) { return factory->getClassInfo (i, &info); });
          expectIndexesRefused (report, count, "getClassInfo2", [&] (int32 i) { return factory2->getClassInfo2 (i, &info2); });
          expectIndexesRefused (report, count, "getClassInfoUnicode", [&] (int32 i) { return factory3->getClassInfoUnicode (i, &infoW); });

          // Every index inside the table must still answer.
          for (int32 index = 0; index < count; ++index)
          {
              expectAnswer (report, kResultOk, factory->getClassInfo (index, &info), "getClassInfo (" + std::to_string (index) + ")");
          }
      } },
    { "BusesTheComponentDoesNotHave", [] (DirectVst3Host& host, Report& report)
      {
          auto* component = host.component();
          // Indexes -1, 1, INT_MIN and INT_MAX, which assumes one audio output and one event
          // input, so 1 is past each; here any answer but kResultOk passes.
          for (const auto index : indexesOutside (1))
          {
              const auto which = " (" + std::to_string (index) + ")";
              Vst::BusInfo info {};
              Vst::SpeakerArrangement arrangement = 0;
              report.expect (component->getBusInfo (Vst::kAudio, Vst::kOutput, index, info) != kResultOk, "getBusInfo" + which + " answered");
              report.expect (component->getBusInfo (Vst::kEvent, Vst::kInput, index, info) != kResultOk, "getBusInfo of events" + which + " answered");
              report.expect (component->activateBus (Vst::kAudio, Vst::kOutput, index, true) != kResultOk, "activateBus" + which + " answered");
              report.expect (component->activateBus (Vst::kEvent, Vst::kInput, index, true) != kResultOk, "activateBus of events" + which + " answered");
              report.expect (host.audioProcessor()->getBusArrangement (Vst::kOutput, index, arrangement) != kResultOk,
                             "getBusArrangement" + which + " answered");
          }
          // Only the input's bus index is set; the rest stays zero.
          Vst::RoutingInfo in {}, out {};
          in.busIndex = -1;
          report.expect (component->getRoutingInfo (in, out) != kResultOk, "getRoutingInfo of bus -1 answered");

          // Arrangements are set while the instance is inactive.
          host.setProcessing (false);
          host.setActive (false);
          Vst::SpeakerArrangement stereo[2] = { Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo };
          // Each layout is one the instance must refuse: too many buses, an input, negative
          // counts, a missing array and the largest count.
          const struct { const char* what; Vst::SpeakerArrangement* ins; int32 numIns; Vst::SpeakerArrangement* outs; int32 numOuts; } counts[] = {
              { "two outputs", nullptr, 0, stereo, 2 },
              { "an input", stereo, 1, stereo, 1 },
              { "-1 inputs", nullptr, -1, stereo, 1 },
              { "-1 outputs", nullptr, 0, stereo, -1 },
              { "an output without its array", nullptr, 0, nullptr, 1 },
              { "the most outputs", nullptr, 0, stereo, INT_MAX },
          };
          auto* processor = host.audioProcessor();
          for (const auto& c : counts)
              expectAnswer (report, kInvalidArgument, processor->setBusArrangements (c.ins, c.numIns, c.outs, c.numOuts),
                            std::string ("setBusArrangements for ") + c.what);
          // Its own layout of one stereo output must be accepted, which also leaves the
          // arrangement as it was for the state check.
          expectAnswer (report, kResultOk, processor->setBusArrangements (nullptr, 0, stereo, 1), "setBusArrangements of its one stereo output");
          host.setActive (true);
          host.setProcessing (true);
      } },
};

// gtest prints a case's parameter with this, so a case shows as its name rather than the bytes of
// a struct holding a std::function.
void PrintTo (const OddLookup& lookup, std::ostream* out) { *out << lookup.name; }

// Each case gets a fresh fixture; the table's entries are its parameters.
class OddLookups : public ::testing::TestWithParam<OddLookup> {};
} // namespace

// Refused, nothing thrown or read outside a table; and the instance's state is as it was and it
// sings. Asked in a process of its own: gtest's "threadsafe" death-test style runs this test
// afresh in a new process up to the EXPECT_EXIT and makes the calls there; that process reports
// what went wrong on its error output and in its exit status, or ends as a host would.
TEST_P (OddLookups, AreRefusedAndTheInstanceSings)
{
    // Set inside the test, so it applies to the EXPECT_EXIT below.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // In the threadsafe style the child runs these lines again, so the instance the lookup meets
    // is one started in the child.
    DirectVst3Host host;
    ASSERT_NO_FATAL_FAILURE (direct::start (host));
    for (int i = 0; i < 4; ++i)
        host.process (512); // past the instance's first (silenced) blocks

    // Taken by reference from the table, which lives as long as the program.
    const auto& lookup = GetParam();
    // As a host's call site: what is thrown across the interface ends the process.
    const auto askAndExit = [&]() noexcept
    {
        // A new Report in the child; the parent only sees the exit code and the child's error
        // output.
        Report report;
        const auto before = host.getState();
        lookup.ask (host, report);
        report.expect (host.getState() == before, "the saved state changed");
        report.expect (sings (host), "the instance does not sing afterwards");
        // std::_Exit skips destructors and atexit handlers, so the host's teardown in the child
        // cannot change the exit code: 0 when every check held, 1 otherwise.
        std::_Exit (report.failed ? 1 : 0);
    };

    // The empty pattern matches any error output; only an exit with code 0 passes, and a child
    // ended by a signal, e.g. std::terminate after a throw through the noexcept lambda, fails the
    // case.
    EXPECT_EXIT (askAndExit(), ::testing::ExitedWithCode (0), "") << lookup.name;
}

// Each case is named after its entry, e.g.
// HostContract/OddLookups.AreRefusedAndTheInstanceSings/FactoryClassesOutsideItsTable.
INSTANTIATE_TEST_SUITE_P (HostContract, OddLookups, ::testing::ValuesIn (oddLookups),
                          [] (const auto& c) { return std::string (c.param.name); });

// "nan", "inf", "-inf" and a number beyond a double are no value for any of the 70 parameters
// (nor for the wrapper's MIDI controller parameters): the text is refused and the host's value is
// not written. The text of a value is still read back.
TEST (TextToValue, TextsWithoutAFiniteNumberAreRefusedForEveryParameter)
{
    // Runs in the test program's own process, unlike the cases above.
    DirectVst3Host host;
    ASSERT_NO_FATAL_FAILURE (direct::start (host));
    auto* controller = host.controller();

    std::vector<std::pair<std::string, Vst::ParamID>> targets;
    for (const auto& def : paramDefinitions)
    {
        const auto id = host.findParameter (def.id);
        ASSERT_TRUE (id.has_value()) << def.id;
        targets.push_back ({ def.id, *id });
    }
    // The wrapper's own number parameters too (its bypass reads every text as on or off).
    targets.push_back ({ "MIDI CC 1", *host.midiControllerParameter (0, 1) });
    // Pitch bend of the last channel reaches the far end of the wrapper's table of controller
    // parameters.
    targets.push_back ({ "pitch bend of channel 16", *host.midiControllerParameter (15, Vst::kPitchBend) });

    // Taken before any text is read, to show below that reading texts writes nothing.
    const auto stateBefore = host.getState();

    for (const auto& [name, id] : targets)
    {
        // Also texts with spaces around them, a unit after the number and mixed case, each of
        // which must still be refused.
        for (const auto* typed : { "nan", "inf", "-inf", "1e999", " -1e999 Hz", "NaN" })
        {
            auto text = text16 (typed);
            // Preset so a refused call that still writes a value is caught.
            Vst::ParamValue value = 0.25;
            const auto result = controller->getParamValueByString (id, (Vst::TChar*) text.data(), value);
            // Any answer but kResultOk passes as a refusal here.
            EXPECT_NE (result, kResultOk) << name << " took \"" << typed << "\" as " << value;
            EXPECT_EQ (value, 0.25) << name << ": \"" << typed << "\" wrote " << value;
        }

        // The text of its current value reads back as a value.
        Vst::String128 shown {};
        // The current value's text must be given, or the test stops at that parameter, since there
        // is nothing to read back.
        ASSERT_EQ (controller->getParamStringByValue (id, controller->getParamNormalized (id), shown), kResultOk) << name;
        Vst::ParamValue value = -1.0;
        // The shown text is passed as it came, so the round trip uses exactly the controller's own
        // output.
        EXPECT_EQ (controller->getParamValueByString (id, shown, value), kResultOk) << name << " \"" << text8 (shown) << "\"";
        // The text read back must give a normalised value within 0..1; it is not compared with the
        // value shown.
        EXPECT_TRUE (value >= 0.0 && value <= 1.0) << name << " \"" << text8 (shown) << "\" read as " << value;
    }

    // Refused texts and the round trips must leave the saved state byte for byte as it was.
    EXPECT_EQ (host.getState(), stateBefore) << "reading texts changed the instance";
    ASSERT_NO_FATAL_FAILURE (direct::expectSinging (host));
}
