# Atom pattern, sample descriptions and sample-table atoms.
vr_add_gtest(atoms_core_tests
  SOURCES BoxBuilderTest.cpp AtomPatternTest.cpp SampleTableAtomsTest.cpp
  LIBS vr_atoms)
