// private_module_copy: the file that the module's process of zorv-host serve loads.
//
// On Windows a loaded DLL can be neither written nor renamed over, so the process loads
// a copy of its own and the author's build is free to replace the module while it is
// served. The copy lies beside the module, so that the DLLs it imports and the files it
// reads beside itself are found as from the module's own file, and is named
// NAME.zorv-host-PID (NAME the module's file name, PID this process's id), a name no
// other process and no build uses. It is removed when the object goes, which must be
// after the module is unloaded; a copy the process could not remove (it was ended, or
// kept the module loaded after a crash) is removed by the server once the process is
// gone (removeCopyOf), and one left by a server killed outright by the next copy made
// beside it. A crash's place names the module's own file, not the copy's
// (placeModuleAs). When no copy can be made, the module's own file is loaded.
//
// Elsewhere the module's own file is loaded: a build renamed over it leaves the loaded
// file in place.
//
// One thread uses an object; one object at a time in a process.
#pragma once

#include <string>

class private_module_copy {
public:
    explicit private_module_copy(std::string modulePath);
    ~private_module_copy();
    private_module_copy(const private_module_copy&) = delete;
    private_module_copy& operator=(const private_module_copy&) = delete;

    // The file to load: the copy, or the module's own file.
    const std::string& path() const { return loaded_; }
    // `text` (a load error, which names the file loaded) with the copy's path told as
    // the module's.
    std::string toldAsTheModule(std::string text) const;

    // The server's side: removes the copy of the module at `modulePath` that the process
    // `processId` made, once that process has ended (a copy still loaded stays).
    static void removeCopyOf(const std::string& modulePath, unsigned long processId);

private:
    std::string module_;
    std::string loaded_;
};
