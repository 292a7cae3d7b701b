#pragma once
// The question asked before an archive read from the meter, never saved to a
// project, would be thrown away (quit, another project opened, a new read).

class PlatformServices;

enum class UnsavedArchiveChoice { Save, Discard, Cancel };

UnsavedArchiveChoice AskAboutUnsavedArchive(PlatformServices& services);
