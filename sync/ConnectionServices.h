#pragma once
// What the server connection and the synchronisation job need of the application:
// the settings row they read, the store they save the user's profile through, the
// per-file state of a file they upload, and the start-up object's and application
// object's operations the job runs after it has changed the store. The application
// object implements it and hands it to each connection and job it opens; tests hand
// in a double. The job reaches the rest (current file, anchor save, object manager)
// through the model's application services (model/ApplicationServices.h).

class TKOSettings;
class TKOUserData;
class TIBF_File;
class TIBF_UserExtension;

class IConnectionServices {
public:
    virtual ~IConnectionServices() = default;

    // The start-up object's settings row; null before it is loaded.
    virtual TKOSettings* Settings() const = 0;
    // Saves the user data through the shared object manager (save or update) and
    // flushes it. Raises what the store raises.
    virtual void SaveUserData(TKOUserData* userData) = 0;

    // The file's own state is Done, or its per-file state row is marked as done.
    virtual bool IsFileMarkedAsDone(TIBF_File* file) const = 0;
    // The file has changes the server has not had: its per-file state row is marked
    // modified, or the device holds no state row for it (a file the device knows
    // nothing about is sent as changed rather than dropped unsent).
    virtual bool IsFileModified(TIBF_File* file) const = 0;
    // Sets the history state of the file's newly created areas and area items to
    // active, before the file is uploaded.
    virtual void ResetNewlyCreatedItemStates(TIBF_File* file) = 0;

    // ---- what the synchronisation job runs on its worker thread, holding the
    // store's lock (the connection's recursive mutex) -----------------------------

    // The start-up object reads the settings row afresh from the store (Settings()
    // then answers the row read).
    virtual void ReloadSettings() = 0;
    // The start-up object ensures the anchor row (created and saved when missing)
    // and loads it with its object graph; returns it.
    virtual TIBF_UserExtension* CheckAnchorObject() = 0;
    // The application object rehashes every stored project file. The job calls it on
    // the main thread, where the screens edit the files.
    virtual void RehashFiles() = 0;
    // Makes the file (null for none) the application's current file.
    virtual void SetCurrentFile(TIBF_File* file) = 0;
};
