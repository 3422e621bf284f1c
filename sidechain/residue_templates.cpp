// Ideal residue templates. ALA and the ring residues (PHE, HIS, TRP, TYR)
// are measured coordinates; the other fifteen come from
// scripts/make_residue_templates.py (see residue_template_coordinates.inc).
#include "sidechain/residue_templates.h"

#include <cstddef>

#include "pdb/atom.h"
#include "pdb/chain.h"

namespace pelorvaine {

namespace {

// Turns constant tables of atom names and coordinates into new one-residue chains. Each named
// function hands its table and three-letter residue name to BuildTemplate, which appends one new
// atom for each row, in row order. ResidueTemplate picks a function by type number, and
// BuildResidueTemplateTable calls it for each type in turn. The tables are constant and nothing is
// cached, so two calls for the same type give two separate chains.
struct TemplateAtom {
  // Four characters with the blanks of a PDB atom name: " CA " with its spaces, not "CA".
  const char* name;
  double x, y, z;
};

// Row order becomes atom order in the chain: backbone first, then outward from CB. The four ring
// tables share one frame as neighbours of a peptide chain, in the order TRP, TYR, PHE, HIS: C of
// PHE lies about 1.35 from N of HIS.
constexpr TemplateAtom kPhenylalanineAtoms[] = {
    {" N  ", 51.630, -0.271, 20.444}, {" CA ", 53.119, -0.306, 20.517},
    {" C  ", 53.476, -0.964, 21.871}, {" O  ", 52.671, -0.877, 22.802},
    {" CB ", 53.821, 1.128, 20.369},  {" CG ", 54.132, 1.702, 18.938},
    {" CD1", 54.592, 3.024, 18.745},  {" CD2", 53.954, 0.890, 17.803},
    {" CE1", 54.875, 3.534, 17.445},  {" CE2", 54.230, 1.376, 16.489},
    {" CZ ", 54.691, 2.706, 16.311},
};

// Also the result for a type number out of range. It lies near the origin, far from the ring
// tables, so it needs moving before it can be laid over them.
constexpr TemplateAtom kAlanineAtoms[] = {
    {" N  ", -0.251, -1.174, -0.229}, {" CA ", 0.213, 0.208, -0.013}, {" C  ", 1.745, 0.063, 0.027},
    {" O  ", 2.170, -1.063, 0.292},   {" CB ", -0.364, 0.835, 1.305},
};

// Rows go by distance from the backbone, not around the ring: CD2 follows ND1, but the two are
// about 2.2 apart and not bonded.
constexpr TemplateAtom kHistidineAtoms[] = {
    {" N  ", 54.646, -1.618, 21.979}, {" CA ", 55.273, -2.356, 23.113},
    {" C  ", 56.800, -2.144, 22.945}, {" O  ", 57.233, -1.955, 21.801},
    {" CB ", 54.873, -3.893, 23.094}, {" CG ", 55.348, -4.698, 24.336},
    {" ND1", 54.947, -4.402, 25.623}, {" CD2", 56.175, -5.765, 24.438},
    {" CE1", 55.506, -5.254, 26.462}, {" NE2", 56.256, -6.090, 25.770},
};

constexpr TemplateAtom kTryptophanAtoms[] = {
    {" N  ", 45.293, 1.363, 17.211}, {" CA ", 46.786, 1.437, 17.274},
    {" C  ", 47.221, 0.682, 18.562}, {" O  ", 46.376, 0.543, 19.452},
    {" CB ", 47.313, 2.943, 17.272}, {" CG ", 48.853, 3.079, 17.048},
    {" CD1", 49.821, 3.151, 18.015}, {" CD2", 49.539, 3.155, 15.790},
    {" NE1", 51.062, 3.265, 17.439}, {" CE2", 50.925, 3.270, 16.075},
    {" CE3", 49.120, 3.135, 14.443}, {" CZ2", 51.908, 3.368, 15.053},
    {" CZ3", 50.101, 3.233, 13.411}, {" CH2", 51.477, 3.348, 13.733},
};

constexpr TemplateAtom kTyrosineAtoms[] = {
    {" N  ", 48.474, 0.189, 18.659},  {" CA ", 49.244, -0.463, 19.766},
    {" C  ", 50.755, -0.343, 19.424}, {" O  ", 51.098, -0.324, 18.241},
    {" CB ", 48.867, -2.001, 20.048}, {" CG ", 47.629, -2.372, 20.944},
    {" CD1", 47.226, -3.709, 21.057}, {" CD2", 46.906, -1.386, 21.651},
    {" CE1", 46.124, -4.081, 21.852}, {" CE2", 45.783, -1.747, 22.464},
    {" CZ ", 45.408, -3.103, 22.551}, {" OH ", 44.332, -3.497, 23.317},
};

#include "sidechain/residue_template_coordinates.inc"

template <std::size_t N>
Chain* BuildTemplate(const char* residueName, const TemplateAtom (&atoms)[N]) {
  Chain* chain = new Chain();
  for (const TemplateAtom& atom : atoms) {
    chain->AppendAtom(new Atom(atom.x, atom.y, atom.z, atom.name, residueName, 1, ' '));
  }
  return chain;
}

}  // namespace

// Tables not written out above come from the included .inc file, which needs TemplateAtom declared
// before it.
Chain* GlycineTemplate() { return BuildTemplate("GLY", kGlycineAtoms); }
Chain* CysteineTemplate() { return BuildTemplate("CYS", kCysteineAtoms); }
Chain* AspartateTemplate() { return BuildTemplate("ASP", kAspartateAtoms); }
Chain* GlutamateTemplate() { return BuildTemplate("GLU", kGlutamateAtoms); }
Chain* PhenylalanineTemplate() { return BuildTemplate("PHE", kPhenylalanineAtoms); }
Chain* AlanineTemplate() { return BuildTemplate("ALA", kAlanineAtoms); }
Chain* HistidineTemplate() { return BuildTemplate("HIS", kHistidineAtoms); }
Chain* IsoleucineTemplate() { return BuildTemplate("ILE", kIsoleucineAtoms); }
Chain* LysineTemplate() { return BuildTemplate("LYS", kLysineAtoms); }
Chain* LeucineTemplate() { return BuildTemplate("LEU", kLeucineAtoms); }
Chain* MethionineTemplate() { return BuildTemplate("MET", kMethionineAtoms); }
Chain* AsparagineTemplate() { return BuildTemplate("ASN", kAsparagineAtoms); }
Chain* ProlineTemplate() { return BuildTemplate("PRO", kProlineAtoms); }
Chain* GlutamineTemplate() { return BuildTemplate("GLN", kGlutamineAtoms); }
Chain* ArginineTemplate() { return BuildTemplate("ARG", kArginineAtoms); }
Chain* SerineTemplate() { return BuildTemplate("SER", kSerineAtoms); }
Chain* ThreonineTemplate() { return BuildTemplate("THR", kThreonineAtoms); }
Chain* ValineTemplate() { return BuildTemplate("VAL", kValineAtoms); }
Chain* TryptophanTemplate() { return BuildTemplate("TRP", kTryptophanAtoms); }
Chain* TyrosineTemplate() { return BuildTemplate("TYR", kTyrosineAtoms); }

Chain* ResidueTemplate(ResidueType type) {
  using Factory = Chain* (*)();
  // Position is the type number: 0 is GLY, 5 ALA, 19 TYR. Swapping two entries would still compile
  // and give the wrong residue, and leaving one out would put a null pointer at the end.
  static constexpr Factory kFactories[kAminoAcidCount] = {
      GlycineTemplate,       CysteineTemplate,  AspartateTemplate,  GlutamateTemplate,
      PhenylalanineTemplate, AlanineTemplate,   HistidineTemplate,  IsoleucineTemplate,
      LysineTemplate,        LeucineTemplate,   MethionineTemplate, AsparagineTemplate,
      ProlineTemplate,       GlutamineTemplate, ArginineTemplate,   SerineTemplate,
      ThreonineTemplate,     ValineTemplate,    TryptophanTemplate, TyrosineTemplate};
  // A negative type turns into a large number, -1 into 65535, so the single upper test below also
  // catches it.
  const auto index = static_cast<unsigned>(static_cast<unsigned short>(type));
  return index < static_cast<unsigned>(kAminoAcidCount) ? kFactories[index]() : AlanineTemplate();
}

void BuildResidueTemplateTable(Chain*** table) {
  // Holds pointers only, so delete[] on the array does not free the chains; each needs its own
  // delete.
  Chain** templates = new Chain*[kAminoAcidCount];
  for (int type = 0; type < kAminoAcidCount; ++type) {
    templates[type] = ResidueTemplate(static_cast<ResidueType>(type));
  }
  *table = templates;
}

}  // namespace pelorvaine
