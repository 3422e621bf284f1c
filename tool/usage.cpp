// The tool's fixed texts: short usage, usage and extended help. The numbers
// in them are part of the texts, except the alignment line width.
#include "tool/usage.h"

#include <cstddef>
#include <cstdlib>
#include <iostream>

#include "compare/engine_context.h"

namespace pelorvaine {

namespace {

// Prints the tool's help to standard output from tables with one string per line. PrintShortUsage,
// PrintUsage and PrintHelp each end the process with status 0 after their text, while
// PrintUsageText returns to its caller. The extended help is the usage text followed by two more
// tables, with one line between them built at run time because it shows a current setting. The
// tables hold literal defaults, so a default changed in the code has to be changed here as well.
constexpr const char* kShortUsage[] = {
    "Pelorvaine 0.6.6",
    "USAGE: pelorvaine prediction.pdb experiment.pdb [f]   [-h]",
};

// Printed by both the usage and the extended help. Keep the comma after every string: C++ joins
// adjacent literals, so a missing one silently merges two lines. The closing empty string is the
// blank line before the extended help's next heading. Several defaults repeat ToolOptions, such as
// cluster sizes 50 and 5 and the 3D-jury values 0.2 and 20. Thresholds are distances, so a MaxSub
// of 0.7 counts as 0.3 and a GDT of 60 as 40.
constexpr const char* kUsageText[] = {
    "",
    "    Pelorvaine 0.6.6",
    "",
    "    Calculates MaxSub for PDB models / list of models.",
    "    Provides clustering routines for lists of models.",
    "",
    "USAGE:",
    "",
    "    pelorvaine -e [file] -p [file]  (Pairwise)",
    "    pelorvaine -l [file]            (All-versus-all)",
    "    pelorvaine -e [file] -l [file]  (List processing)",
    "",
    "    pelorvaine prediction.pdb experiment.pdb [f]",
    "                                    (Pairwise; f is the distance cut-off, as -d)",
    "",
    "ARGUMENTS:",
    "",
    "    -e [file]   PDB experiment",
    "",
    "    -p [file]   PDB prediction",
    "",
    "OR",
    "",
    "    -l [file]   File containing a list of PDB model fragments",
    "",
    "OR",
    "",
    "    -e [file]   PDB experiment",
    "",
    "    -l [file]   File containing a list of PDB model fragments",
    "",
    "OPTIONS:",
    "",
    "    -h          Print this help and exit",
    "",
    "    -help       Print extended help and exit",
    "",
    "    -version    Print version and exit",
    "",
    "    -L [n]      Log level (default is 4 for single MaxSub, 1 for lists)",
    "",
    "    -d [f]      The distance cut-off for search (default auto-calibrate)",
    "",
    "    -N [n]      The normalisation length for TM score (default is length of experiment)",
    "",
    "    -rmsd       Perform only RMSD fit",
    "",
    "    -i [n]      Number of solution iterations (default = 1)",
    "",
    "    -in         Sequence independent mode",
    "",
    "CLUSTERING OPTIONS:",
    "",
    "                Thresholds are distances: RMSD, 1 - MaxSub or 100 - GDT",
    "",
    "    -C [n]      Cluster method:",
    "                  0 - No clustering",
    "                  1 - Single linkage",
    "                  2 - Average linkage",
    "                  3 - Maximum linkage",
    "                  4 - Neighbour pairs (min size)",
    "                  5 - Neighbour pairs (absolute size)",
    "                (default = 5)",
    "",
    "    -T [f]      Initial clustering threshold (default RMSD = 4; MaxSub = 0.5; GDT = 50)",
    "",
    "    -Tm [f]     Maximum clustering threshold (default RMSD = 8; MaxSub = 0.8; GDT = 80)",
    "",
    "    -a [f]      Clustering threshold adjustment (default RMSD = 0.2; MaxSub = 0.05; GDT = 5)",
    "",
    "    -is [n]     Initial cluster size (default = 50)",
    "",
    "    -ms [n]     Minimum cluster size (default = 5)",
    "",
    "    -s [f]      3D-jury score threshold (default = 0.2)",
    "",
    "    -P [n]      3D-jury pair threshold (default = 20)",
    "",
};

// Holds the extended help up to the line wrap option, whose line PrintHelp writes itself.
// Explanations start after 16 characters, and that separately written line is padded to the same
// column. The default 0 of -O is also the initial outputAtoms in ToolOptions, so the two must
// change together.
constexpr const char* kHelpBeforeWidth[] = {
    "OTHER OPTIONS:",
    "",
    "    -log [file] Log file",
    "",
    "    -av         Print average for all-vs-all",
    "",
    "    -nosort     Do not perform sort",
    "",
    "    -TSF [f]    Set the MaxSub threshold scale factor for auto-calibration (default = 1.0)",
    "                It scales the TM-score's d0 as well",
    "",
    "    -rankMS     Rank MaxSub results by MaxSub (default is TM unless iter > 1)",
    "                All-vs-all: score the matrix, -R file, 3D-jury and clustering by MaxSub",
    "                (default is the TM-score of each pair's MaxSub superposition)",
    "",
    "    -noscore    Do not produce MaxSub for poor alignments",
    "",
    "    -bb         Perform RMSD fit using backbone atoms",
    "",
    "    -gdt [f]    Perform Global Distance Test (GDT) at 1/4x, 1/2x, 1x & 2x cut-off.",
    "                GDT cut-off is optional (default = 4)",
    "",
    "    -urmsd      Generate rotation matrix using URMSD fit",
    "",
    "    -O [n]      Superposition output options:",
    "                  0 - Output MaxSub atoms (default)",
    "                  1 - Output all atoms spanning MaxSub",
    "                  2 - Output all atoms",
    "",
    "    -mS [f]     Minimum score for MaxSub iteration (relative to remaining matched pairs)",
    "                (default = 0)",
    "",
    "    -mP [n]     Minimum pairs for MaxSub iteration (default = 4)",
    "",
    "    -maxRMSD    Fit the superposition on a set whose RMSD is below the cut-off;",
    "                the pairs reported are those within the cut-off under that fit",
    "",
    "    -TM         Find MaxSub set with highest TM-score",
    "",
    "    -matrix     Output sequence independence similarity matrix to file",
    "                (align.matrix.<solution>.<pass> in the current directory)",
    "",
    "    -opt [n]    Maximum number of iterative optimisations (default = 20 : 0)",
    "                (20 with -in, 0 without)",
    "",
    "    -open [f]   Gap opening penalty for iterative optimisation (default = -0.6)",
    "",
    "    -aff [f]    Gap affine penalty for iterative optimisation (default = 0)",
    "",
    "    -seed [n]   Create seed using ( mapped pairs / 2^i ) where { i=0 .. n } (default = 2)",
    "",
    "    -all        Print all atoms for -super option (default is C-alpha)",
    "",
    "    -super [n]  Print superposition file for chain vs. list (top n models)",
    "                (super.rsm in the current directory)",
    "",
    "    -nourmsd    Disable URMSD",
    "",
    "    -noalign    Disable superposition output to align.rsm",
    "",
};

// Opens with an empty string because the line wrap entry printed just before ends only its own
// line. The TRANS example carries 20 values: 2 identifiers, 2 scores, the pair count, 3 + 3 centre
// coordinates and 9 matrix elements. The contact defaults 7.5 and 5 repeat contactDistance and
// contactMinSeparation in ToolOptions.
constexpr const char* kHelpAfterWidth[] = {
    "",
    "CLUSTER FILE OPTIONS:",
    "",
    "    -F [file]   Cluster distance file",
    "",
    "                Size record format:",
    "                SIZE : <N>",
    "                E.G. 'SIZE : 10' means there will be distance records for",
    "                IDs = { 1 .. 10 }",
    "",
    "                Distance record format:",
    "                DIST : <ID> <ID> <Distance>",
    "                E.G. 'DIST : 1 2 0.0062' means distance from 1 to 2 is 0.0062",
    "                Distance must be zero (identical) or higher",
    "",
    "                If the cluster file is present only clustering is",
    "                performed using the specified threshold",
    "",
    "                With -gdt the values are GDT scores (a file written by",
    "                -gdt -R) and are clustered as the GDT run clusters them",
    "",
    "OR",
    "",
    "    -M [file]   MaxSub transformation file",
    "",
    "                Size record format:",
    "                SIZE : <N>",
    "                E.G. 'SIZE : 10' means there will be distance records for IDs = { 1 .. 10 }",
    "",
    "                PDB record format:",
    "                PDB  : <ID> <name>",
    "                E.G. 'PDB  : 1 model1.pdb'",
    "",
    "                Transformation format:",
    "                TRANS: <ID> <ID> <MaxSub> <MaxSub> <Pairs> <CofM 1> <CofM 2> <Rot Matrix>",
    "                E.G. 'TRANS: 1 2 0.9 0.9 9 30.1 25.7 81.9 30.5 26.6 23.8 0.281 -0.679 0.679 -0.648 -0.655 -0.387 0.708 -0.331 -0.624'",
    "",
    "                Position format:",
    "                POS  : <ID> <ID> <Residue pairs ...>",
    "                E.G. 'POS  : 1:1 2:2 3:3 4:4'",
    "",
    "    -R [file]   Print distance results to file in a format readable by -M / -F option",
    "                (its MaxSub columns hold the TM-score unless -rankMS)",
    "",
    "    -Rl [file]  Print lite distance results to file",
    "",
    "    -Ru [file]  Print URMSD distance results to file",
    "",
    "CONTACT OPTIONS:",
    "",
    "    -contact    Perform % native contacts calculation",
    "",
    "    -dist [f]   Distance for CB-CB contact (default = 7.5)",
    "",
    "    -gap [n]    Minimum sequence separation for contact residues (default = 5)",
    "",
};

// Taking the array by reference lets the compiler deduce N, so tables can grow without a separate
// count. A plain pointer parameter would lose the length, and the range loop would not compile.
template <std::size_t N>
void WriteLines(const char* const (&lines)[N]) {
  // Uses '\n' rather than std::endl, so the stream is not flushed for each line; ExitAfterOutput
  // flushes once at the end.
  for (const char* line : lines) std::cout << line << '\n';
}

// The attribute tells the compiler that control does not come back, so nothing placed after a call
// to this would run.
[[noreturn]] void ExitAfterOutput() {
  // Hands the text over before exit handlers and static destructors run.
  std::cout.flush();
  // std::exit destroys static objects but does not unwind the stack, so destructors of the
  // callers' local objects do not run. Status 0 makes a shell see success, for the short usage
  // too.
  std::exit(0);
}

}  // namespace

void PrintShortUsage() {
  WriteLines(kShortUsage);
  ExitAfterOutput();
}

// Kept apart from PrintUsage because PrintHelp has to go on printing after this text; calling
// PrintUsage there would end the process before the extended part.
void PrintUsageText() { WriteLines(kUsageText); }

void PrintUsage() {
  PrintUsageText();
  ExitAfterOutput();
}

// The order of the calls is the layout: each table relies on the blank line at the end of the one
// before, or brings its own.
void PrintHelp() {
  PrintUsageText();
  WriteLines(kHelpBeforeWidth);
  // The width is asked for at print time, so the line shows the value in force at that moment,
  // which need not be the built-in one if the setting was changed earlier in the run.
  std::cout << "    -lws [n]    Line wrap size for alignment output (default = "
            << AlignmentLineWidth() << ")\n";
  WriteLines(kHelpAfterWidth);
  ExitAfterOutput();
}

}  // namespace pelorvaine
