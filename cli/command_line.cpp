#include "cli/command_line.h"

#include <sys/stat.h>
#include <algorithm>
#include <array>
#include <cctype>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "analysis/design_batch.h"
#include "analysis/settings_error.h"
#include "calc/fields.h"
#include "calc/number_text.h"
#include "cli/allowable_option.h"
#include "cli/argument_check.h"
#include "cli/batch_runner.h"
#include "cli/design_option.h"
#include "cli/exit_status.h"
#include "cli/grid_option.h"
#include "cli/input_stream.h"
#include "cli/message.h"
#include "cli/progress_line.h"
#include "cli/single_runner.h"
#include "cli/study.h"
#include "cli/study_common.h"
#include "cli/sweep_runner.h"
#include "formats/csv_reader.h"
#include "formats/design_file.h"
#include "formats/visible_text.h"

namespace firtree::cli {

namespace {

std::string InputsHelp() {
  std::size_t nameWidth = 0;
  std::size_t unitWidth = 0;
  std::size_t defaultWidth = 0;
  for (const InputField& field : kInputFields) {
    nameWidth = std::max(nameWidth, field.name.size());
    unitWidth = std::max(unitWidth, field.unit.size());
    defaultWidth = std::max(defaultWidth, field.defaultText.size());
  }
  auto padded = [](std::string_view text, std::size_t width) {
    return std::string(text) + std::string(width - text.size() + 2, ' ');
  };
  std::ostringstream help;
  help << "Inputs, in the order they are read (NAME, unit, default text, caption in the window):\n";
  for (const InputField& field : kInputFields) {
    help << "  " << padded(field.name, nameWidth) << padded(field.unit, unitWidth)
         << padded(field.defaultText, defaultWidth) << field.caption << '\n';
  }
  return help.str();
}

const char* const kRulesHelp = R"(
A TEXT is read exactly as the window reads its field, with the decimal mark
(--decimal-mark, by default the one of your locale). Inputs not given take
their default values, whatever the mark. Results are stresses in pascals.
Every option takes one value and is repeated for more; options and NAME=TEXT
assignments come in any order.

Batch (--csv FILE, or --csv - for standard input): RFC 4180 CSV whose header
names input columns, in any order and any subset (the inputs without a column
take their default values); a column that is no input (a design's name) is
passed through unchanged where --keep NAME names it. Cells are input texts as
typed; quote a cell ("...") to give it commas, blanks, line breaks or quotes
(doubled: ""). Lines end with LF or CRLF; a UTF-8 byte order mark is skipped;
blank lines are skipped (write "" for an empty cell in a one-column file).
Every row must have as many cells as the header: a row that has not stops the
run at that line with status 2 (the rows before it have been written), as does
a row longer than --max-record-bytes N (8 MiB unless given; the line end
counts). A UTF-16 file or a binary one is named as such (status 2).
Output, one row per input row in input order: csv gives the input cells, the
nine results and an error column (the message of a design that failed, its
results empty); json gives JSON Lines {"inputs", "results", "values"} or
{"inputs", "error": {"class", "message", and "input" or "step", "quantity"}},
with --keep a "keep" object of the kept texts after "inputs", with "checks" last where the design breaks a root condition (below).

Root conditions: the formulas describe a fir-tree root only where its sizes
and areas are positive, its counts whole, a tooth thinner at its tip than at
its base, the gap narrower than a tooth's bearing face, and so on. For each
condition a design breaks, one design writes "firtree-calc: warning: ..." on
standard error (standard output and the exit status stay as for any design),
its json a "checks" list of {"name", "quantity", "value", "message"} ([] for
a root), and its report a red box at the top. Batch and sweep CSV keep their
columns; --checks adds a last column "checks" of the broken conditions'
names, a blank between them, empty for a root.

Report (--report FILE.html): one self-contained HTML file of the one design:
the date, the inputs as given, the root drawing (1.bmp, looked up in the
current directory, beside the program, then in its data directory), every
one of the 34 steps with its formula and value, and the stresses. A design
that fails still gets its report, up to the step that failed (status 1).

Design files (--design FILE, TOML): [design] with title, project, part,
revision, author and decimal_mark (the mark of the file's texts, "." unless
given; the run's mark); [inputs] NAME = "TEXT" (units allowed) or a number;
[allowables], [tolerances] and [vary] as --allow, --tolerance and --vary take
them (the last two with --tolerance and --optimize). Assignments and options
on the command line win over the file; under --csv the file's inputs are the
values of the inputs without a column. --save-design FILE writes the design a
command ends with (the one design, --optimize's optimum, the lower end of
--solve's first interval) so that --design FILE gives the same results.
--title, --project, --part, --revision and --author fill the report's title
block (over the file's). An unknown table or key, a value of the wrong type or
a text that is no number is named with its file, line and key (status 2).

Sweep (--sweep NAME=FROM:TO:COUNT): COUNT designs, NAME stepped evenly from
FROM to TO (COUNT 1 to 1000000; 1 gives FROM), the other inputs from the
NAME=TEXT arguments or their defaults. Output as a batch (csv or json, with
"checks" and --checks as there), the swept input first. FROM and TO are
written as given, the values between as results are written (15 significant
digits), and read like typed texts. --plot FILE.svg draws the nine stresses
in MPa against NAME (COUNT up to 10000), with a hatched gap where a design
failed or is no root.

Allowable stresses (--allow NAME=TEXT, in pascals, repeatable; none are
built in): NAME is a stress's name (SectionTension ... FirstPairCrushing) or
the group name of one: section (SectionTotal), tooth-bending, tooth-shear,
tooth-crushing (ToothBending, ToothShear, ToothCrushing), pair-bending,
pair-shear, pair-crushing (FirstPairBending, FirstPairShear,
FirstPairCrushing). Each given allowable adds its reserve factor, allowable /
stress (below 1 is over), and a flag to every output: csv columns
<Stress>ReserveFactor and <Stress>Over (yes/no) after error, a json
"allowable" object of {"allowable", "reserve_factor", "over"}, the text table
("reserve factor 1.045 ok"), the report and the chart. A stress is within its
allowable from 0 up to the allowable (equal is within); a negative stress is
never within, and only a positive stress of a fir-tree root has a reserve
factor (empty, null or "-" for every stress of a design that is no root). An
allowable must be a positive number.

Jobs (--jobs N, for --csv and --sweep): rows are converted, calculated and
written on N threads (default: one per online processor); the output is the
same, row for row and byte for byte, with any N.

CSV separator (--separator C, default ","; ";" is what spreadsheets write
where the decimal mark is ","): in a --csv file, a first line "sep=C" sets
it; without either, a header of input names joined by ";" or by tabs sets it
(said on standard error). Every CSV written, a batch's, a sweep's, a study's
or one design's, is separated by --separator, else as the --csv input is,
else by ",". A separator that a number text can hold (a digit, + - E e) or
that is the decimal mark is refused. Header names are trimmed of blanks.
When every row fails on a number that the other decimal mark reads, standard
error says which --decimal-mark the file seems to use.

Exit status: 0 done (in a batch, failed designs are reported in their rows);
1 the one design failed (its message on standard error, after the input whose
text failed or with the step that failed); 2 usage error,
unreadable input or a malformed CSV (the message names the line, and the
field or the character within it), or output that cannot be written (a full
disk, a closed standard output; also for --help and --version); 3 the one
design was calculated and a stress is over its --allow allowable; 130 stopped
by Ctrl-C or SIGTERM (the rows written before it are whole, no file is left
half written; a second Ctrl-C ends at once). A study exits 0 when it found an
answer and 3 when its question has no answer within the ranges: --optimize
with no fir-tree root that holds every allowable, --solve with no interval,
--tolerance with no corner or sample that is a root, --sensitivity of a
design that is no root. --sweep, like a batch, exits 0 (its rows say which
designs are no root).
)";

// Every kind of run, as --help and the manual page show them.
constexpr const char* kUsage =
    "Usage: firtree-calc [--decimal-mark C] [--format text|csv|json] [--exact] "
    "[--allow GROUP=PASCALS ...] [--report FILE.html] [NAME=TEXT ...]\n"
    "  or:  firtree-calc --csv FILE|- [--separator C] [--max-record-bytes N] [--keep NAME ...] "
    "[--jobs N] "
    "[--decimal-mark C] [--format csv|json] [--exact] [--checks] [--allow GROUP=PASCALS ...]\n"
    "  or:  firtree-calc --sweep NAME=FROM:TO:COUNT [--plot FILE.svg] [--separator C] [--jobs N] "
    "[--decimal-mark C] [--format csv|json] [--exact] [--checks] [--allow GROUP=PASCALS ...] "
    "[NAME=TEXT ...]\n"
    "  or:  firtree-calc --sensitivity [--decimal-mark C] [--format text|csv|json] "
    "[NAME=TEXT ...]\n"
    "  or:  firtree-calc --tolerance NAME=TOL ... [--samples N] [--seed S] "
    "[--distribution uniform|normal] [--plot FILE.svg] [--allow GROUP=PASCALS ...] "
    "[--decimal-mark C] [--format text|csv|json] [NAME=TEXT ...]\n"
    "  or:  firtree-calc --solve NAME=FROM:TO --allow GROUP=PASCALS ... [--grid NAME=STEP] "
    "[--decimal-mark C] "
    "[--format text|csv|json] [NAME=TEXT ...]\n"
    "  or:  firtree-calc --optimize OBJECTIVE --vary NAME=FROM:TO ... --allow GROUP=PASCALS ... "
    "[--maximize|--minimize] [--starts N] [--seed S] [--grid NAME=STEP ...] [--plot FILE.svg] "
    "[--report FILE.html] "
    "[--decimal-mark C] [--format text|csv|json] [NAME=TEXT ...]\n"
    "  or:  firtree-calc --help | --version\n";

// The name under which the option parser knows the assignments; users see
// NAME=TEXT.
constexpr std::string_view kAssignments = "assignments";

std::string WithAssignmentsNamed(std::string text) {
  for (std::size_t at = text.find(kAssignments); at != std::string::npos;
       at = text.find(kAssignments, at)) {
    text.replace(at, kAssignments.size(), "NAME=TEXT");
  }
  return text;
}

// --help with the usage above and the assignments named as users write them.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override { return kUsage; }
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    return WithAssignmentsNamed(Formatter::make_option_name(option, positional));
  }
  std::string make_option_opts(const CLI::Option* option) const override {
    return WithAssignmentsNamed(Formatter::make_option_opts(option));
  }
};

std::string CheckDecimalMark(const std::string& text) {
  const std::string_view problem = DecimalMarkProblem(text);
  return problem.empty() ? std::string() : "the decimal mark " + std::string(problem);
}

std::string CheckKeptName(const std::string& name) {
  if (FindInputField(name) == nullptr) return {};
  return "\"" + name +
         "\" is an input name: its column is read as an input (a kept column is "
         "one that is no input)";
}

std::string CheckAssignment(const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) {
    return "\"" + formats::VisibleText(text) +
           "\" is neither an option nor an input NAME=TEXT (the options and input names are "
           "listed by --help)";
  }
  const std::string name = text.substr(0, equals);
  if (FindInputField(name) == nullptr) {
    return UnknownInputName(name);
  }
  return {};
}

// What the arguments say, before any of it is checked against the rest.
struct Arguments {
  std::optional<std::string> markText;
  std::string formatText;
  bool exact = false;
  bool checks = false;
  std::optional<std::string> csvPath;
  std::vector<std::string> assignmentTexts;
  std::optional<std::string> reportPath;
  std::optional<std::string> plotPath;
  std::vector<std::string> allowTexts;
  std::vector<std::string> keepNames;
  unsigned jobs = 0;
  std::optional<std::string> separatorText;
  std::size_t maxRecordBytes = formats::CsvReader::kDefaultMaxRecordBytes;
  std::optional<std::string> seedText;
  ProgressChoice progress = ProgressChoice::kAuto;
  std::vector<std::string> gridTexts;
  std::optional<std::string> unitsText;  // --units
  std::optional<std::string> designPath;
  std::optional<std::string> saveDesignPath;
  std::array<std::optional<std::string>, 5> titleTexts;  // --title, --project, ... --author
  std::vector<std::unique_ptr<StudyCommand>> studies = MakeStudyCommands();

  StudyCommand* ChosenStudy() const {
    for (const std::unique_ptr<StudyCommand>& study : studies) {
      if (study->Chosen()) return study.get();
    }
    return nullptr;
  }
};

// What --max-record-bytes may be: room for a row of a few cells, and no more
// than a machine can hold in its reading buffer.
constexpr std::size_t kLeastRecordBytes = 64;
constexpr std::size_t kMostRecordBytes = std::size_t{1} << 32;

// A separator that a number text can hold (a digit, a sign, E or e) would
// make a row's cells unreadable; the decimal mark is checked once it is known.
std::string CheckSeparator(const std::string& text) {
  if (text.size() != 1 || text[0] == '"' || text[0] == '\r' || text[0] == '\n') {
    return "the separator must be one character other than a quote or a line break";
  }
  return NumberSeparatorProblem(text[0]);
}

// Whether the file an option names exists and is no folder, in the words of
// the other messages.
std::string CheckFileOf(std::string_view option, const std::string& path) {
  struct stat status {};
  const std::string named = std::string(option) + " " + formats::VisibleText(path) + ": ";
  if (stat(path.c_str(), &status) != 0) {
    const int error = errno;
    return named + (error == ENOENT || error == ENOTDIR ? std::string("no such file")
                                                        : std::string(std::strerror(error)));
  }
  if (S_ISDIR(status.st_mode)) return named + "a folder, not a file";
  return {};
}

std::string CheckInputFile(const std::string& path) {
  return path == "-" ? std::string() : CheckFileOf("--csv", path);
}

// The options of the output and of --csv; returns the --csv option.
CLI::Option* AddOutputAndBatchOptions(CLI::App& app, Arguments& arguments) {
  app.add_option("--decimal-mark", arguments.markText,
                 "Decimal mark of input texts and results (default: your locale's)")
      ->type_name("C")
      ->check(HouseCheck("--decimal-mark", CheckDecimalMark));
  app.add_option("--format", arguments.formatText,
                 "Output: text (one design only, the default there), csv (the batch "
                 "default) or json")
      ->type_name("text|csv|json")
      ->check(ChoiceCheck("--format", {"text", "csv", "json"}));
  app.add_flag("--exact", arguments.exact,
               "Write results as the shortest text that reads back as the same double "
               "(mark '.'), not the 15-digit display text");
  CLI::Option* csvOption = app.add_option("--csv", arguments.csvPath,
                                          "Run every row of this CSV file (- for standard input)")
                               ->type_name("FILE|-")
                               ->check(HouseCheck("--csv", CheckInputFile));
  app.add_option("--separator", arguments.separatorText,
                 "Separator of CSV cells, read and written (default: the --csv file's sep= "
                 "line or header, else \",\")")
      ->type_name("C")
      ->check(HouseCheck("--separator", CheckSeparator));
  app.add_option("--max-record-bytes", arguments.maxRecordBytes,
                 "Longest row of the CSV input, in bytes, its line end included (default: " +
                     std::to_string(formats::CsvReader::kDefaultMaxRecordBytes) + ", 8 MiB)")
      ->type_name("N")
      ->check(CountCheck("--max-record-bytes", kLeastRecordBytes, kMostRecordBytes))
      ->needs(csvOption);
  app.add_option("--keep", arguments.keepNames,
                 "With --csv: a column that is no input, passed through to the output "
                 "unchanged (json rows: \"keep\"); repeatable")
      ->type_name("NAME")
      ->allow_extra_args(false)
      ->check(HouseCheck("--keep", CheckKeptName))
      ->needs(csvOption);
  app.add_flag("--checks", arguments.checks,
               "With --csv or --sweep: add a last csv column, checks, the names of the root "
               "conditions each design breaks (json rows have them always)");
  app.add_option("--jobs", arguments.jobs,
                 "Threads of a batch, sweep or study, 1 to " +
                     analysis::WholeNumberText(analysis::kMaxJobs) +
                     " (default: one per online processor)")
      ->type_name("N")
      ->check(CountCheck("--jobs", 1, analysis::kMaxJobs));
  app.add_option("--units", arguments.unitsText,
                 "Units of the output, one per quantity, e.g. mm,MPa (default: m, N, kg/m3, "
                 "1/min, deg, Pa; --exact values stay in these)")
      ->type_name("LIST")
      ->check(HouseCheck("--units", [](const std::string& text) {
        try {
          analysis::ParseOutputUnits(text);
        } catch (const analysis::OutputUnitsError& error) {
          return std::string(error.what());
        }
        return std::string();
      }));
  return csvOption;
}

// The title block's options, in the order of the block.
struct TitleOption {
  const char* name;
  std::string formats::DesignHeader::*field;
};
constexpr std::array<TitleOption, 5> kTitleOptions{{
    {"--title", &formats::DesignHeader::title},
    {"--project", &formats::DesignHeader::project},
    {"--part", &formats::DesignHeader::part},
    {"--revision", &formats::DesignHeader::revision},
    {"--author", &formats::DesignHeader::author},
}};

std::string CheckDesignFile(const std::string& path) { return CheckFileOf("--design", path); }

// --design, --save-design and the title block.
void AddDesignOptions(CLI::App& app, Arguments& arguments, CLI::Option* csvOption) {
  app.add_option("--design", arguments.designPath,
                 "Take the design from this TOML file: its inputs, allowables, tolerances, "
                 "ranges and title block; the command line's own win (docs/design-files.md)")
      ->type_name("FILE")
      ->check(HouseCheck("--design", CheckDesignFile));
  app.add_option("--save-design", arguments.saveDesignPath,
                 "Write the design the command ends with to this TOML file: the one design, "
                 "the optimum of --optimize, the lower end of --solve's first interval")
      ->type_name("FILE")
      ->excludes(csvOption);
  const char* const what[] = {"title", "project", "part number", "revision", "author"};
  for (std::size_t i = 0; i < kTitleOptions.size(); ++i) {
    app.add_option(kTitleOptions[i].name, arguments.titleTexts[i],
                   std::string("The design's ") + what[i] +
                       " in the report's title block and in --save-design's file")
        ->type_name("TEXT");
  }
}

void AddOptions(CLI::App& app, Arguments& arguments) {
  app.set_version_flag("--version", std::string("firtree-calc ") + FIRTREE_VERSION);
  CLI::Option* csvOption = AddOutputAndBatchOptions(app, arguments);
  CLI::Option* reportOption =
      app.add_option("--report", arguments.reportPath,
                     "Also write the calculation report of the one design to this HTML file")
          ->type_name("FILE.html")
          ->excludes(csvOption);
  // Each study is a kind of run of its own: none goes with --csv or another,
  // and only those that report a design go with --report.
  std::vector<CLI::Option*> chosenBy;
  for (const std::unique_ptr<StudyCommand>& study : arguments.studies) {
    CLI::Option* option = study->AddOptions(app)->excludes(csvOption);
    if (!study->TakesReport()) option->excludes(reportOption);
    for (CLI::Option* other : chosenBy) option->excludes(other);
    chosenBy.push_back(option);
  }
  app.add_option("--plot", arguments.plotPath,
                 "With --sweep or --tolerance: write the chart of the stresses to this SVG file; "
                 "with --optimize, the chart of the optimizer's run")
      ->type_name("FILE.svg");
  app.add_option("--seed", arguments.seedText, SeedHelp())->type_name("S");
  app.add_option("--grid", arguments.gridTexts,
                 "With --optimize or --solve: the resolution of an input (B2=0.5mm), whose "
                 "answer is then a point of that grid; repeatable")
      ->type_name("NAME=STEP")
      ->allow_extra_args(false)
      ->check(HouseCheck("--grid", CheckGridArgument));
  app.add_option("--allow", arguments.allowTexts,
                 "Allowable stress in Pa of a stress, by its name (ToothBending) or its group "
                 "(section, tooth-bending, tooth-shear, tooth-crushing, pair-bending, "
                 "pair-shear, pair-crushing); repeatable")
      ->type_name("NAME=TEXT")
      ->allow_extra_args(false)
      ->check(HouseCheck("--allow",
                         [](const std::string& text) { return CheckAllowableSyntax(text); }));
  // The progress line of long work on standard error (cli/progress_line.h).
  CLI::Option* progressOn =
      app.add_flag_callback(
             "--progress", [&arguments] { arguments.progress = ProgressChoice::kOn; },
             "Show the progress of long work on standard error, even where it is no terminal")
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_flag_callback(
         "--no-progress", [&arguments] { arguments.progress = ProgressChoice::kOff; },
         "Never show the progress line (by default it is shown on a terminal after about a "
         "second)")
      ->excludes(progressOn);
  AddDesignOptions(app, arguments, csvOption);
  app.add_option(std::string(kAssignments), arguments.assignmentTexts, "Input texts of the design")
      ->type_name("NAME=TEXT")
      ->check(HouseCheck("", CheckAssignment))
      ->excludes(csvOption);
}

// The first argument that looks like an option but names none of app's
// ("--fromat"), or a flag given a value ("--exact=yes"); "" when there is
// none. CLI11 would otherwise take the word after an unknown option as an
// assignment and complain about that word instead.
std::string UnknownOption(const CLI::App& app, int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    const bool longName = argument.size() > 2 && argument.starts_with("--");
    const bool shortName = argument.size() == 2 && argument[0] == '-' &&
                           std::isalpha(static_cast<unsigned char>(argument[1])) != 0;
    if (!longName && !shortName) continue;
    const std::size_t equals = argument.find('=');
    const std::string name(argument.substr(0, equals));
    const CLI::Option* option = app.get_option_no_throw(name);
    if (option == nullptr) return "unknown option " + formats::VisibleText(name);
    if (equals != std::string_view::npos && option->get_expected_max() == 0) {
      return name + " takes no value, got \"" + formats::VisibleText(argument.substr(equals + 1)) +
             "\"";
    }
  }
  return {};
}

std::string ReadAssignments(const Arguments& arguments,
                            std::vector<analysis::InputAssignment>& assignments) {
  for (const std::string& text : arguments.assignmentTexts) {
    const std::size_t equals = text.find('=');
    const InputField* field = FindInputField(std::string_view(text).substr(0, equals));
    for (const analysis::InputAssignment& earlier : assignments) {
      if (earlier.field == field) {
        return "input \"" + std::string(field->name) + "\" is given more than once";
      }
    }
    assignments.push_back({field, text.substr(equals + 1)});
  }
  return {};
}

// How users write an option: the assignments are NAME=TEXT, as --help shows them.
std::string OptionName(const CLI::Option& option) {
  return WithAssignmentsNamed(option.get_name());
}

// The first of the options given that needs one not given or cannot go with
// another given, in the order in which the parser checks them.
std::string RequirementProblem(const CLI::App& app) {
  for (const CLI::Option* option : app.get_options()) {
    if (option->count() == 0) continue;
    for (const CLI::Option* needed : option->get_needs()) {
      if (needed->count() == 0) return OptionName(*option) + " needs " + OptionName(*needed);
    }
    for (const CLI::Option* excluded : option->get_excludes()) {
      if (excluded->count() != 0) {
        return OptionName(*option) + " cannot be given with " + OptionName(*excluded);
      }
    }
  }
  return {};
}

// A value missing or one too many: an option of one value given twice, or an
// option that takes a value named last with nothing after it, or with "="
// and nothing after that.
std::string CountProblem(const CLI::App& app, int argc, const char* const* argv) {
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_multi_option_policy() == CLI::MultiOptionPolicy::Throw &&
        option->get_items_expected_max() == 1 && option->count() > 1) {
      return OptionName(*option) + " is given more than once";
    }
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    // "--csv" as the last argument, or "--csv=" anywhere.
    const bool last = i + 1 == argc;
    const bool emptyValue = argument.ends_with("=");
    if (!argument.starts_with("-") || (!last && !emptyValue)) continue;
    const std::string name(argument.substr(0, argument.size() - (emptyValue ? 1 : 0)));
    if (const CLI::Option* option = app.get_option_no_throw(name);
        option != nullptr && option->get_type_size_min() > 0) {
      return OptionName(*option) + " needs " + option->get_type_name();
    }
  }
  return {};
}

// A parse error of CLI11 as the other messages say it, made from the error's
// class and the parser's state, never from CLI11's own text. Returns the text
// and whether --help is the place to look.
std::pair<std::string, bool> ParseErrorText(const CLI::ParseError& error, const CLI::App& app,
                                            int argc, const char* const* argv) {
  std::string text;
  bool seeHelp = true;
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    text = TakeRefusedValue();  // the check's own message, naming what it refused
    seeHelp = false;
  } else if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr ||
             dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    text = RequirementProblem(app);
  } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    text = CountProblem(app, argc, argv);
    seeHelp = !text.ends_with("more than once");
  }
  if (text.empty()) text = "the arguments cannot be read as options and NAME=TEXT inputs";
  return {text, seeHelp};
}

// Charts are written as SVG and reports as HTML, whatever the file is called:
// a name whose extension asks for another kind of file (chart.png, root.pdf)
// is refused rather than filled with bytes of the wrong kind. A name without
// an extension (/dev/stdout) is taken as it is.
std::string CheckFileKind(std::string_view option, std::string_view path,
                          std::initializer_list<std::string_view> extensions,
                          std::string_view writtenAs, std::string_view whatToDo) {
  const std::string_view name = path.substr(path.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view known : extensions) {
    if (extension == known) return {};
  }
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::string(option) + " " + formats::VisibleText(path) + ": " + std::string(writtenAs) +
         ", not " + formats::VisibleText(extension) + " (" + std::string(whatToDo) + ")";
}

// --separator, for every CSV that is read or written: --csv's input and
// output, and the CSV output of one design, a sweep or a study. A separator
// that is the decimal mark of the numbers read or written is refused.
std::string ReadSeparator(const Arguments& arguments, OutputOptions& options) {
  if (!arguments.separatorText) return {};
  const char separator = (*arguments.separatorText)[0];
  if (!arguments.csvPath && options.format != OutputFormat::Csv) {
    return "--separator needs CSV input or output: --csv, or --format csv";
  }
  if (separator == options.mark || (options.exact && separator == '.')) {
    return "--separator: the separator '" + formats::VisibleText({&separator, 1}) +
           "' is the decimal mark of " + (separator == options.mark ? "the numbers" : "--exact") +
           "; choose another, such as ; or |";
  }
  options.separator = separator;
  return {};
}

// The options that only some studies take: --checks, --plot and --seed.
std::string ReadStudyOptions(const Arguments& arguments, const StudyCommand* study,
                             CommonRun& run) {
  if (arguments.checks && !arguments.csvPath && (study == nullptr || !study->WritesRows())) {
    return "--checks needs --csv or --sweep";
  }
  if (arguments.plotPath && (study == nullptr || !study->TakesPlot())) {
    return "--plot needs --sweep, --tolerance or --optimize";
  }
  if (!arguments.gridTexts.empty()) {
    if (study == nullptr || !study->TakesGrid()) return "--grid needs --optimize or --solve";
    run.grid = arguments.gridTexts;
  }
  if (arguments.seedText) {
    if (study == nullptr || !study->TakesSeed()) return "--seed needs --tolerance or --optimize";
    run.seed.emplace();
    return ReadSeed(*arguments.seedText, *run.seed);
  }
  return {};
}

// --plot and --report: files of the kind that is written into them.
std::string ReadOutputFiles(const Arguments& arguments, CommonRun& run) {
  if (arguments.plotPath) {
    if (std::string problem = CheckFileKind(
            "--plot", *arguments.plotPath, {"svg"}, "charts are written as SVG",
            "name the file .svg; an SVG tool such as rsvg-convert turns it into PNG or PDF");
        !problem.empty()) {
      return problem;
    }
  }
  if (arguments.reportPath) {
    if (std::string problem = CheckFileKind("--report", *arguments.reportPath, {"html", "htm"},
                                            "the report is written as HTML",
                                            "name the file .html; a browser prints it to PDF");
        !problem.empty()) {
      return problem;
    }
  }
  run.plotPath = arguments.plotPath;
  run.reportPath = arguments.reportPath;
  return {};
}

// --format: CSV for a batch unless told otherwise, and never text for one.
std::string ReadFormat(const Arguments& arguments, const StudyCommand* study,
                       OutputOptions& options) {
  const bool batch = arguments.csvPath || (study != nullptr && study->WritesRows());
  if (arguments.formatText == "json") {
    options.format = OutputFormat::Json;
  } else if (arguments.formatText == "csv" || (arguments.formatText.empty() && batch)) {
    options.format = OutputFormat::Csv;
  } else if (batch) {
    return "--format text is for one design; a batch writes csv or json";
  }
  return {};
}

// Every --allow, read with the decimal mark of the numbers.
std::string ReadAllowables(const Arguments& arguments, OutputOptions& options) {
  for (const std::string& text : arguments.allowTexts) {
    if (std::string problem = AddAllowable(text, options.mark, options.allowable);
        !problem.empty()) {
      return problem;
    }
  }
  return {};
}

// Checks the arguments against each other; returns the usage problem, or "".
std::string Validate(const Arguments& arguments, CommonRun& run) {
  if (std::string problem = ReadAssignments(arguments, run.assignments); !problem.empty())
    return problem;
  OutputOptions& options = run.options;
  options.mark = arguments.markText ? (*arguments.markText)[0] : LocaleDecimalMark();
  options.exact = arguments.exact;
  options.checks = arguments.checks;
  options.jobs = arguments.jobs;
  options.maxRecordBytes = arguments.maxRecordBytes;
  if (arguments.unitsText) options.units = analysis::ParseOutputUnits(*arguments.unitsText);
  options.keep = arguments.keepNames;
  StudyCommand* study = arguments.ChosenStudy();
  if (std::string problem = ReadStudyOptions(arguments, study, run); !problem.empty())
    return problem;
  if (std::string problem = ReadOutputFiles(arguments, run); !problem.empty()) return problem;
  if (std::string problem = ReadFormat(arguments, study, options); !problem.empty()) return problem;
  if (std::string problem = ReadSeparator(arguments, options); !problem.empty()) return problem;
  if (std::string problem = ReadAllowables(arguments, options); !problem.empty()) return problem;
  return study != nullptr ? study->Validate(run) : std::string();
}

int RunCsvFile(const std::string& path, const CommonRun& run, std::istream& in, std::ostream& out,
               std::ostream& err) {
  if (path == "-") return RunBatch(in, "standard input", run.options, out, err);
  InputStream file(path);
  if (!file) {
    WriteMessage(err, path + ": cannot be opened: " + std::strerror(errno));
    return kUsageError;
  }
  return RunBatch(file, path, run.options, out, err);
}

// Runs what the arguments ask for: a batch, the chosen study, or one design.
int Dispatch(const Arguments& arguments, const CommonRun& run, std::istream& in, std::ostream& out,
             std::ostream& err) {
  if (arguments.csvPath) return RunCsvFile(*arguments.csvPath, run, in, out, err);
  if (StudyCommand* study = arguments.ChosenStudy()) return study->Run(run, out, err);
  return RunSingleDesign(run.assignments, run.options, out, err, arguments.reportPath);
}

// Passes every byte on to the standard output's buffer, and keeps the reason
// (errno) of the first write that failed, for the message that says so.
class OutputBuf : public std::streambuf {
 public:
  explicit OutputBuf(std::streambuf* target) : target_(target) {}

  // The reason, or 0 while every write went through.
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    errno = 0;
    if (traits_type::eq_int_type(target_->sputc(traits_type::to_char_type(c)),
                                 traits_type::eof())) {
      return Failed();
    }
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    errno = 0;
    const std::streamsize written = target_->sputn(text, count);
    if (written != count) Failed();
    return written;
  }
  int sync() override {
    errno = 0;
    if (target_->pubsync() == 0) return 0;
    Failed();
    return -1;
  }

 private:
  int_type Failed() {
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    return traits_type::eof();
  }

  std::streambuf* target_;
  int error_ = 0;
};

// status, or kUsageError with its message when the output could not be
// written whole (a full disk, a closed pipe or standard output).
int OutputStatus(int status, std::ostream& out, const OutputBuf& written, std::ostream& err) {
  out.flush();
  if (out && written.Error() == 0) return status;
  const int error = written.Error() != 0 ? written.Error() : EIO;
  WriteMessage(err, std::string("the output cannot be written: ") + std::strerror(error));
  return kUsageError;
}

// What the command line gives of its own, for a design file to join.
GivenArguments GivenOf(const Arguments& arguments, const CLI::App& app) {
  GivenArguments given;
  if (arguments.markText) given.mark = (*arguments.markText)[0];
  given.assignments = arguments.assignmentTexts;
  given.allowables = arguments.allowTexts;
  const CLI::Option* optimize = app.get_option_no_throw("--optimize");
  given.optimize = optimize != nullptr && optimize->count() > 0;
  if (const CLI::Option* vary = app.get_option_no_throw("--vary")) given.vary = vary->results();
  const CLI::Option* tolerance = app.get_option_no_throw("--tolerance");
  given.tolerance = tolerance != nullptr && tolerance->count() > 0;
  if (given.tolerance) given.tolerances = tolerance->results();
  given.batch = arguments.csvPath.has_value();
  for (const char* name : {"--sweep", "--solve"}) {
    if (const CLI::Option* option = app.get_option_no_throw(name)) {
      for (const std::string& argument : option->results()) given.stepped.push_back(argument);
    }
  }
  return given;
}

// NAME=TEXT arguments as a design file's entries.
std::vector<formats::DesignEntry> EntriesOf(const std::vector<std::string>& arguments) {
  std::vector<formats::DesignEntry> entries;
  for (const std::string& argument : arguments) {
    const std::size_t equals = argument.find('=');
    entries.push_back({argument.substr(0, equals), argument.substr(equals + 1), 0, 0, false});
  }
  return entries;
}

// The design record of the run: the design file's (record), the title
// options over its header, --save-design and the settings a saved design
// keeps. Returns the usage problem, or "".
std::string ReadDesignRecord(const Arguments& arguments, const CLI::App& app, DesignRecord record,
                             OutputOptions& options) {
  bool titled = false;
  for (std::size_t i = 0; i < kTitleOptions.size(); ++i) {
    if (!arguments.titleTexts[i]) continue;
    record.header.*kTitleOptions[i].field = *arguments.titleTexts[i];
    titled = true;
  }
  if (titled && !arguments.reportPath && !arguments.saveDesignPath) {
    return "--title, --project, --part, --revision and --author need --report or --save-design";
  }
  record.savePath = arguments.saveDesignPath;
  const GivenArguments given = GivenOf(arguments, app);
  if (given.optimize) record.vary = EntriesOf(given.vary);
  if (given.tolerance) record.tolerances = EntriesOf(given.tolerances);
  options.design = std::move(record);
  return {};
}

// The arguments with the design file's joined before the command line's
// own (words[0] stays first); record receives what the file gave. Returns the
// problem of the file, or "".
std::string JoinDesignFile(const Arguments& arguments, const CLI::App& app,
                           const std::vector<std::string>& words, std::vector<std::string>& joined,
                           DesignRecord& record) {
  std::vector<std::string> added;
  try {
    const formats::DesignFile file = formats::ReadDesignFile(*arguments.designPath);
    if (std::string problem = DesignFileArguments(file, GivenOf(arguments, app), added, record);
        !problem.empty()) {
      return problem;
    }
  } catch (const formats::DesignFileError& error) {
    return error.what();
  }
  joined = {words.front()};
  joined.insert(joined.end(), added.begin(), added.end());
  joined.insert(joined.end(), words.begin() + 1, words.end());
  return {};
}

// SaveGivenDesign's problem when the file could not be written, its message
// already on standard error.
constexpr std::string_view kNotWritten = "(not written)";

// --save-design of the commands that end with the design they were given,
// saved before they run; --optimize and --solve save the design they end
// with themselves. Returns the usage problem, kNotWritten, or "".
std::string SaveGivenDesign(const CLI::App& app, const CommonRun& run, std::ostream& err) {
  if (app.count("--sweep") > 0) return "--save-design needs one design: a sweep has many";
  if (app.count("--optimize") > 0 || app.count("--solve") > 0) return {};
  const analysis::TextDesign design = StudyDesign(run.assignments, run.options.mark);
  if (design.Converted() && !SaveDesignIfAsked(run.options.design, design.inputs, run.options.mark,
                                               run.options.allowable, err)) {
    return std::string(kNotWritten);
  }
  return {};
}

// Parses the arguments and runs them. With --design, the file's values join
// the arguments before the command line's own and the whole is parsed again;
// fromFile is what the file gave, on that second parse.
int Run(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
        const OutputBuf& written, std::ostream& err, const DesignRecord* fromFile) {
  std::vector<const char*> pointers;
  for (const std::string& word : words) pointers.push_back(word.c_str());
  const int argc = static_cast<int>(pointers.size());
  const char* const* argv = pointers.data();
  CLI::App app{
      "Strength check of a steam-turbine blade's fir-tree root: the nine stresses "
      "of one design, or of every row of a CSV file.",
      "firtree-calc"};
  app.formatter(std::make_shared<HelpFormatter>());
  app.get_formatter()->column_width(30);
  app.footer(InputsHelp() + kRulesHelp);
  Arguments arguments;
  AddOptions(app, arguments);
  if (std::string problem = UnknownOption(app, argc, argv); !problem.empty()) {
    WriteMessage(err, problem, "the options are listed by --help");
    return kUsageError;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) {  // --help, --version
      app.exit(error, out, err);
      return OutputStatus(kSuccess, out, written, err);
    }
    const auto [text, seeHelp] = ParseErrorText(error, app, argc, argv);
    WriteMessage(err, text, seeHelp ? "the options are listed by --help" : "");
    return kUsageError;
  }
  if (arguments.designPath && fromFile == nullptr) {
    DesignRecord record;
    std::vector<std::string> joined;
    if (std::string problem = JoinDesignFile(arguments, app, words, joined, record);
        !problem.empty()) {
      WriteMessage(err, problem);
      return kUsageError;
    }
    return Run(joined, in, out, written, err, &record);
  }

  CommonRun run;
  if (std::string problem =
          ReadDesignRecord(arguments, app, fromFile ? *fromFile : DesignRecord{}, run.options);
      !problem.empty()) {
    WriteMessage(err, problem);
    return kUsageError;
  }
  if (std::string problem = Validate(arguments, run); !problem.empty()) {
    WriteMessage(err, problem);
    return kUsageError;
  }
  if (arguments.saveDesignPath) {
    if (std::string problem = SaveGivenDesign(app, run, err); !problem.empty()) {
      if (problem != kNotWritten) WriteMessage(err, problem);
      return kUsageError;
    }
  }
  int status = 0;
  {
    const StudyCommand* study = arguments.ChosenStudy();
    const ProgressDisplay progress(
        WantProgress(arguments.progress,
                     arguments.csvPath.has_value() || (study != nullptr && study->WritesRows())),
        arguments.csvPath);
    status = Dispatch(arguments, run, in, out, err);
  }
  return OutputStatus(status, out, written, err);
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  // Messages quote what the user typed or a file held: no control character
  // of theirs reaches the terminal as it is.
  formats::VisibleStreamBuf visible(err.rdbuf());
  std::ostream messages(&visible);
  messages.setf(std::ios::unitbuf);  // each message out at once, as on std::cerr
  OutputBuf written(out.rdbuf());
  std::ostream output(&written);
  output.copyfmt(out);
  const int status =
      Run(std::vector<std::string>(argv, argv + argc), in, output, written, messages, nullptr);
  messages.flush();
  return status;
}

}  // namespace firtree::cli
