// The file plugin's registry of file systems and its start-up.
#include "AMBFile.h"

#include <algorithm>
#include <mutex>

#include "AMBAssetLibraryFilesystem.h"
#include "AMBCommandDelegate.h"
#include "AMBFileError.h"
#include "AMBFilesystemURLProtocol.h"
#include "AMBLocalFilesystem.h"
#include "AMBSettings.h"
#include "AMBViewController.h"
#include "Platform/AppContainer.h"
#include "Platform/Bundle.h"
#include "Platform/FileManager.h"
#include "Platform/Log.h"
#include "Platform/URLProtocolRegistry.h"

using platform::FileManager;
using platform::Value;

namespace {

// The mutex guards s_filePlugin, which filePlugin() may read from any thread. The weak pointer
// does not keep the plugin alive.
std::mutex s_filePluginMutex;
std::weak_ptr<AMBFile> s_filePlugin;

// Used only when the "iosextrafilesystems" preference is not set.
constexpr const char* kDefaultExtraFileSystems = "library,library-nosync,documents,documents-nosync,cache,bundle,root";

/// The path with symbolic links resolved where it exists, so that "file:"
/// URLs (whose links are resolved) meet the roots they lie under.
std::string canonicalRoot(const std::string& path)
{
    // A path that cannot be resolved, for example one that does not exist yet, is used as given.
    return FileManager::resolvingSymlinks(path).value_or(path);
}

/// The lowercased text of a preference, or nothing when it is not set.
std::optional<std::string> lowercasedSetting(const AMBSettings* settings, const char* name)
{
    // A preference that is present but not a string counts as unset.
    const Value* value = settings ? settings->ambrelSettingForKey(name) : nullptr;
    if (!value || !value->is_string())
        return std::nullopt;
    return AMBLowercase(value->get<std::string>());
}

} // namespace

AMBFilePersistentLocationError::AMBFilePersistentLocationError()
    : AMBConfigurationError("File plugin configuration error: Please set iosPersistentFileLocation in config.xml to one of "
                            "\"library\" (for new applications) or \"compatibility\" (for compatibility with previous versions)")
{
}

AMBFile::AMBFile(std::weak_ptr<AMBWebViewEngineProtocol> engine)
    : AMBPlugin(std::move(engine))
{
}

std::shared_ptr<AMBFile> AMBFile::filePlugin()
{
    std::lock_guard lock(s_filePluginMutex);
    return s_filePlugin.lock();
}

void AMBFile::pluginInitialize()
{
    {
        std::lock_guard lock(s_filePluginMutex);
        // Each initialisation replaces the previous plugin here, so the last one initialised is
        // the one that filePlugin() returns.
        s_filePlugin = std::static_pointer_cast<AMBFile>(shared_from_this());
    }
    // Every page of the process reaches the file systems through "ambfile:"
    // URLs, whichever web view shows it and whenever it was made; the
    // protocol reads from the file plugin initialised last.
    platform::URLProtocolRegistry::shared().registerProtocol(kAMBFilesystemURLPrefix, std::make_shared<AMBFilesystemURLProtocol>());
    // Only the host's own controller carries the preferences.
    auto controller = viewController();
    try {
        // With no controller, settings are null and every preference takes its default.
        configureFileSystems(controller ? controller->settings().get() : nullptr);
    } catch (const AMBConfigurationError& error) {
        // The only configuration error thrown below is an unknown persistent location.
        AMBFatalConfigurationError(error.what());
    }
}

void AMBFile::configureFileSystems(const AMBSettings* settings)
{
    // Cleared first, so a second configuration replaces the file systems instead of adding
    // duplicates.
    m_fileSystems.clear();
    auto container = platform::AppContainer::current();
    // A failure is only logged; the steps below still try to create and register their own
    // folders.
    if (auto error = container.createFolders())
        platform::log("Unable to create the app's folders in " + container.rootPath() + ": " + error->description);
    std::string library = canonicalRoot(container.libraryPath());
    // The "library" persistent location is the "files" folder inside the resolved library path.
    m_appLibraryPath = library + "/files";
    m_appTempPath = canonicalRoot(container.temporaryPath());
    m_rootDocsPath = canonicalRoot(container.documentsPath());

    // Example: "Library" in the preferences becomes "library"; when unset, "compatibility" is
    // used.
    std::string location = lowercasedSetting(settings, "iospersistentfilelocation").value_or("compatibility");

    // The temporary file system is registered only when its folder exists or could be created.
    if (auto error = FileManager::createDirectory(m_appTempPath, true))
        platform::log("Unable to create temporary directory: " + error->description);
    else
        registerFilesystem(std::make_shared<AMBLocalFilesystem>("temporary", m_appTempPath));

    // Registration order matters: fileSystemURLforLocalPath keeps the earlier file system on a
    // tie.
    if (location == "library") {
        if (auto error = FileManager::createDirectory(m_appLibraryPath, true))
            platform::log("Unable to create library directory: " + error->description);
        else
            registerFilesystem(std::make_shared<AMBLocalFilesystem>("persistent", m_appLibraryPath));
    } else if (location == "compatibility") {
        registerFilesystem(std::make_shared<AMBLocalFilesystem>("persistent", m_rootDocsPath));
    } else {
        // Any other value is fatal, through the handler in pluginInitialize.
        throw AMBFilePersistentLocationError();
    }

    // Registered without a root path; its entries live in the photo library.
    registerFilesystem(std::make_shared<AMBAssetLibraryFilesystem>("assets-library"));
    // A set preference replaces the default list entirely rather than adding to it.
    registerExtraFileSystems(lowercasedSetting(settings, "iosextrafilesystems").value_or(kDefaultExtraFileSystems));
}

void AMBFile::registerExtraFileSystems(const std::string& list)
{
    auto container = platform::AppContainer::current();
    std::string library = canonicalRoot(container.libraryPath());
    // Reuses m_rootDocsPath, so this must run after configureFileSystems has set it.
    std::string documents = m_rootDocsPath;
    const std::vector<std::pair<std::string, std::string>> roots = {
        { "library", library },
        { "library-nosync", library + "/NoCloud" },
        { "documents", documents },
        { "documents-nosync", documents + "/NoCloud" },
        { "cache", canonicalRoot(container.cachesPath()) },
        { "bundle", canonicalRoot(platform::Bundle::mainBundle()->bundlePath()) },
        { "root", "/" },
    };

    // Items are taken as written, blanks included.
    std::vector<std::string> items;
    // Example: "cache,,root" splits into "cache", "" and "root"; an empty list gives one empty
    // item. Empty items are then logged as unrecognized.
    size_t begin = 0;
    for (;;) {
        size_t comma = list.find(',', begin);
        items.push_back(list.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
        if (comma == std::string::npos)
            break;
        begin = comma + 1;
    }

    for (const char* unsynced : { "library-nosync", "documents-nosync" }) {
        if (std::find(items.begin(), items.end(), unsynced) == items.end())
            continue;
        for (const auto& [name, root] : roots) {
            // The folder is excluded from backup only when createDirectory reports no error;
            // otherwise it is left as it is.
            if (name == unsynced && !FileManager::createDirectory(root, true))
                FileManager::setExcludedFromBackup(root, true);
        }
    }

    std::vector<std::string> installed;
    for (const auto& item : items) {
        // Duplicates register once: "cache,cache" installs one "cache" file system.
        if (std::find(installed.begin(), installed.end(), item) != installed.end())
            continue;
        auto root = std::find_if(roots.begin(), roots.end(), [&](const auto& entry) { return entry.first == item; });
        if (root == roots.end()) {
            // Unknown names are logged and skipped, not fatal. Names are compared after the
            // preference was lowercased.
            platform::log("Unrecognized extra filesystem identifier: " + item);
            continue;
        }
        registerFilesystem(std::make_shared<AMBLocalFilesystem>(root->first, root->second));
        installed.push_back(item);
    }
}

void AMBFile::registerFilesystem(std::shared_ptr<AMBFileSystem> fileSystem)
{
    // The delegate's transformer is looked up at each use, so one set after
    // start-up still applies.
    std::weak_ptr<AMBPlugin> weakSelf = weak_from_this();
    // The closure holds the plugin weakly, so file systems do not keep it alive. Without a plugin,
    // delegate or transformer, URLs pass through unchanged.
    fileSystem->setUrlTransformer([weakSelf](const platform::URL& url) {
        auto self = weakSelf.lock();
        auto delegate = self ? self->commandDelegate() : nullptr;
        auto transformer = delegate ? delegate->urlTransformer() : AMBCommandDelegate::URLTransformer();
        return transformer ? transformer(url) : url;
    });
    m_fileSystems.push_back(std::move(fileSystem));
}

std::shared_ptr<AMBFileSystem> AMBFile::fileSystemByName(const std::string& name) const
{
    // The first file system with the name wins, in registration order.
    for (const auto& fileSystem : m_fileSystems) {
        if (fileSystem->name() == name)
            return fileSystem;
    }
    return nullptr;
}

std::shared_ptr<AMBFileSystem> AMBFile::filesystemForURL(const AMBFilesystemURL& url) const
{
    // A URL without a file system name resolves to no file system.
    return url.fileSystemName() ? fileSystemByName(*url.fileSystemName()) : nullptr;
}

std::optional<AMBFilesystemURL> AMBFile::fileSystemURLforArg(const std::string& text) const
{
    if (!text.starts_with("file://"))
        return AMBFilesystemURL::fileSystemURLWithString(text);
    auto url = platform::URL::parse(text);
    if (!url)
        return std::nullopt;
    std::string path = url->path();
    // Symbolic links are resolved so that the path can meet the roots, which were resolved the
    // same way.
    return fileSystemURLforLocalPath(FileManager::resolvingSymlinks(path).value_or(path));
}

std::optional<AMBFilesystemURL> AMBFile::fileSystemURLforLocalPath(const std::string& path) const
{
    std::optional<AMBFilesystemURL> best;
    // Each file system is asked, and the one giving the shortest full path is kept. Equal lengths
    // can arise when two roots are the same folder, as "persistent" and "documents" are in
    // compatibility mode; "persistent" then wins because it was registered first.
    for (const auto& fileSystem : m_fileSystems) {
        auto url = fileSystem->URLforFilesystemPath(path);
        if (!url || !url->fullPath())
            continue;
        // Only a strictly shorter path wins: on a tie the earlier file system stays.
        if (!best || url->fullPath()->size() < best->fullPath()->size())
            best = std::move(url);
    }
    return best;
}

std::optional<std::string> AMBFile::filesystemPathForURL(const AMBFilesystemURL& url) const
{
    auto fileSystem = filesystemForURL(url);
    return fileSystem ? fileSystem->filesystemPathForURL(url) : std::nullopt;
}

std::optional<Value> AMBFile::makeEntryForPath(const std::string& fullPath, const std::string& fileSystemName, bool isDirectory) const
{
    auto fileSystem = fileSystemByName(fileSystemName);
    if (!fileSystem)
        return std::nullopt;
    return fileSystem->makeEntryForPath(fullPath, isDirectory);
}

std::optional<Value> AMBFile::makeEntryForLocalURL(const AMBFilesystemURL& url) const
{
    auto fileSystem = filesystemForURL(url);
    return fileSystem ? fileSystem->makeEntryForLocalURL(url) : std::nullopt;
}

std::optional<Value> AMBFile::makeEntryForURL(const platform::URL& url) const
{
    auto fileSystemURL = fileSystemURLforArg(url.absoluteString());
    return fileSystemURL ? makeEntryForLocalURL(*fileSystemURL) : std::nullopt;
}

std::optional<Value> AMBFile::getDirectoryEntry(const std::string& path, bool isDirectory) const
{
    auto url = fileSystemURLforLocalPath(path);
    // All three parts are needed to build an entry; a missing one gives nothing.
    if (!url || !url->fileSystemName() || !url->fullPath())
        return std::nullopt;
    return makeEntryForPath(*url->fullPath(), *url->fileSystemName(), isDirectory);
}

std::optional<std::string> AMBFile::getMimeTypeFromPath(const std::string& path)
{
    return AMBLocalFilesystem::getMimeTypeFromPath(path);
}

std::optional<std::uint64_t> AMBFile::checkFreeDiskSpace(const std::string& path)
{
    return FileManager::freeDiskSpace(path);
}

AMBFile::Reply AMBFile::replyTo(const AMBCommandRef& command) const
{
    Reply reply;
    // The const method needs a const_pointer_cast. The Reply keeps only weak references to the
    // plugin and the delegate.
    reply.m_plugin = std::const_pointer_cast<AMBPlugin>(shared_from_this());
    reply.m_delegate = commandDelegate();
    // The callback id is captured now, because the reply may be sent after the command has gone.
    reply.m_callbackId = command->callbackId();
    return reply;
}

void AMBFile::Reply::operator()(const std::shared_ptr<const AMBPluginResult>& result) const
{
    // Checked without taking a reference, so that the plugin is never
    // destroyed on a background thread.
    if (m_plugin.expired())
        return;
    // A result is dropped when the delegate has gone.
    if (auto delegate = m_delegate.lock())
        delegate->sendPluginResult(result, m_callbackId);
}

void AMBFile::send(const AMBCommandRef& command, const std::shared_ptr<const AMBPluginResult>& result) const
{
    // Sent on the calling thread, unlike a Reply from runInBackground.
    if (auto delegate = commandDelegate())
        delegate->sendPluginResult(result, command->callbackId());
}

void AMBFile::runInBackground(const AMBCommandRef& command, std::function<void(const Reply&)> work) const
{
    auto delegate = commandDelegate();
    // Without a delegate the work never runs and no reply is sent.
    if (!delegate)
        return;
    Reply reply = replyTo(command);
    // Kept only to name the action in the failure log; empty when the command has no method name.
    std::string action = command->methodName().value_or("");
    delegate->runInBackground([reply, action, work = std::move(work)] {
        try {
            // An exception from the work is logged and answered with ABORT_ERR, so the page still
            // gets a reply.
            work(reply);
        } catch (const std::exception& error) {
            platform::log("File plugin: " + action + " failed: " + error.what());
            reply(AMBFileIOError(AMBFileError::ABORT_ERR));
        }
    });
}

std::pair<AMBFilesystemURL, std::shared_ptr<AMBFileSystem>> AMBFile::urlAndFileSystem(const AMBCommandRef& command, size_t index) const
{
    // A missing or non-string argument gives an empty URL and a null file system; callers must
    // check the file system.
    auto text = platform::stringOf(command->argumentAtIndex(index));
    auto url = text ? fileSystemURLforArg(*text) : std::nullopt;
    if (!url)
        return { AMBFilesystemURL(), nullptr };
    auto fileSystem = filesystemForURL(*url);
    return { std::move(*url), std::move(fileSystem) };
}
