#include "fake/fake_desktop.h"

#include <algorithm>

#include "model/texts.h"

namespace velmora {

FakeDesktop::FakeDesktop(int screenWidth, int screenHeight, uint32_t fill)
    : screen(screenWidth, screenHeight, fill), gameTitle(text::GameTitle) {}

WindowHandle FakeDesktop::addWindow(uint32_t processId, const std::string& title, WindowRect rect) {
    FakeWindow w;
    w.handle = nextHandle_++;
    w.processId = processId;
    w.title = title;
    w.rect = rect;
    windows.push_back(w);
    return w.handle;
}

void FakeDesktop::paint(const Image& image, int x, int y) {
    for (int j = 0; j < image.height; ++j)
        for (int i = 0; i < image.width; ++i) screen.set(x + i, y + j, image.pixels[static_cast<size_t>(j) * image.width + i]);
}

void FakeDesktop::setStoredText(const std::string& key, const std::string& value) {
    store[key] = StoredSetting{StoredSetting::Kind::Text, value};
}

std::vector<OverlayOp> FakeDesktop::overlayShown() const {
    std::vector<OverlayOp> shown;
    for (const OverlayOp& op : overlayLog) {
        if (op.kind == OverlayOp::Kind::Clear) shown.clear();
        else if (op.kind == OverlayOp::Kind::Circle || op.kind == OverlayOp::Kind::Line) shown.push_back(op);
    }
    return shown;
}

bool FakeDesktop::timerEnabled(TimerId id) const {
    auto it = timers.find(static_cast<int>(id));
    return it != timers.end() && it->second;
}

WindowHandle FakeDesktop::findGameWindow() {
    ++windowSearches;
    for (const FakeWindow& w : windows)
        if (w.title == gameTitle) return w.handle;
    return 0;
}

uint32_t FakeDesktop::windowProcessId(WindowHandle h) {
    for (const FakeWindow& w : windows)
        if (w.handle == h) return w.processId;
    return 0;
}

void FakeDesktop::enumTopLevelWindows(void (*step)(WindowHandle, void*), void* context) {
    std::vector<WindowHandle> handles;
    for (const FakeWindow& w : windows) handles.push_back(w.handle);
    for (WindowHandle h : handles) step(h, context);
}

WindowRect FakeDesktop::windowRect(WindowHandle h) {
    for (const FakeWindow& w : windows)
        if (w.handle == h) return w.rect;
    return WindowRect{};
}

WindowDpi FakeDesktop::windowDpi(WindowHandle h) {
    ++dpiQueries;
    for (const FakeWindow& w : windows)
        if (w.handle == h) return dpi.count(h) != 0 ? dpi.at(h) : WindowDpi{};
    return WindowDpi{};
}

bool FakeDesktop::windowShown(WindowHandle h) {
    for (const FakeWindow& w : windows)
        if (w.handle == h) return w.shown;
    return false;
}

uint32_t FakeDesktop::screenPixel(int x, int y) {
    if (!screen.contains(x, y)) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(screen.pixelAt(x, y));
}

void FakeDesktop::captureScreen(int left, int top, int w, int h, Image& into) {
    ++captures;
    lastCapture = WindowRect{left, top, left + w, top + h};
    if (onCapture) onCapture();
    if (into.width != w || into.height != h) into = Image(w < 0 ? 0 : w, h < 0 ? 0 : h);
    for (int j = 0; j < into.height; ++j)
        for (int i = 0; i < into.width; ++i) {
            int32_t c = screen.pixelAt(left + i, top + j);
            into.set(i, j, c == PixelOutside ? 0u : static_cast<uint32_t>(c));
        }
}

void FakeDesktop::captureScreenRows(int left, int width, const std::vector<int>& ys, Image& into) {
    const int w = width < 0 ? 0 : width;
    if (into.width != w || into.height != static_cast<int>(ys.size())) into = Image(w, static_cast<int>(ys.size()));
    Image row;
    for (size_t i = 0; i < ys.size(); ++i) {
        captureScreen(left, ys[i], width, 1, row);
        if (row.width == w && w > 0) std::copy(row.row(0), row.row(0) + w, into.row(static_cast<int>(i)));
    }
}

void FakeDesktop::setCursorPos(int x, int y) {
    cursor = Point{x, y};
    cursorMoves.push_back(cursor);
}

void FakeDesktop::setTimer(TimerId id, bool enabled) { timers[static_cast<int>(id)] = enabled; }

void FakeDesktop::createOverlay() {
    overlayCreated = true;
    calls.push_back("createOverlay");
}

void FakeDesktop::clearOverlay() {
    ++overlayChangeCount;
    overlayLog.push_back({OverlayOp::Kind::Clear});
}

void FakeDesktop::overlayCircle(float x, float y, float radius, uint32_t colour) {
    ++overlayChangeCount;
    overlayLog.push_back({OverlayOp::Kind::Circle, x, y, radius, 0, colour});
}

void FakeDesktop::overlayLine(float x1, float y1, float x2, float y2, uint32_t colour) {
    ++overlayChangeCount;
    overlayLog.push_back({OverlayOp::Kind::Line, x1, y1, x2, y2, colour});
}

void FakeDesktop::showOverlay() {
    overlayVisible = true;
    ++overlayChangeCount;
    overlayLog.push_back({OverlayOp::Kind::Show});
}

void FakeDesktop::placeOverlay(int left, int top, int width, int height) {
    const WindowRect rect{left, top, left + width, top + height};
    if (rect.left != overlayRect.left || rect.top != overlayRect.top || rect.right != overlayRect.right ||
        rect.bottom != overlayRect.bottom)
        ++overlayChangeCount;
    overlayRect = rect;
    overlayLog.push_back({OverlayOp::Kind::Place, float(left), float(top), float(width), float(height)});
}

StoredSetting FakeDesktop::readSetting(const char* key) {
    auto it = store.find(key);
    return it == store.end() ? StoredSetting{} : it->second;
}

bool FakeDesktop::writeSetting(const char* key, const std::string& value) {
    if (!storeWritable) return false;
    store[key] = StoredSetting{StoredSetting::Kind::Text, value};
    return true;
}

bool FakeDesktop::readUserFile(const char* name, std::vector<uint8_t>& bytes) {
    auto it = userFiles.find(name);
    if (it == userFiles.end()) return false;
    bytes = it->second;
    return true;
}

bool FakeDesktop::writeUserFile(const char* name, const std::vector<uint8_t>& bytes) {
    if (!userFilesWritable) return false;
    userFiles[name] = bytes;
    ++userFileWrites;
    return true;
}

void FakeDesktop::removeUserFile(const char* name) {
    // After the writes asked before it, as the real writer does.
    if (!disk_.empty()) {
        disk_.push_back(DiskOperation{DiskOperation::Kind::Remove, name, {}, 0});
        return;
    }
    userFiles.erase(name);
}

uint64_t FakeDesktop::writeUserFileLater(const char* name, std::vector<uint8_t> bytes) {
    ++laterWrites;
    DiskOperation op{DiskOperation::Kind::Write, name, std::move(bytes), ++lastTicket_};
    if (slowDisk || !disk_.empty()) disk_.push_back(std::move(op));
    else land(op);
    return lastTicket_;
}

uint64_t FakeDesktop::readUserFileLater(const char* name) {
    ++laterReads;
    DiskOperation op{DiskOperation::Kind::Read, name, {}, ++lastTicket_};
    if (slowDisk || !disk_.empty()) disk_.push_back(std::move(op));
    else land(op);
    return lastTicket_;
}

void FakeDesktop::land(DiskOperation& op) {
    if (op.kind == DiskOperation::Kind::Remove) {
        userFiles.erase(op.name);
        return;
    }
    if (op.kind == DiskOperation::Kind::Read) {
        std::vector<uint8_t> bytes;
        const bool read = readUserFile(op.name.c_str(), bytes);
        readEvents.push_back(FileRead{op.ticket, read, std::move(bytes)});
        return;
    }
    fileEvents.push_back(FileWritten{op.ticket, writeUserFile(op.name.c_str(), op.bytes)});
}

void FakeDesktop::releaseDisk() {
    std::vector<DiskOperation> held;
    held.swap(disk_);
    for (DiskOperation& op : held) land(op);
}

std::vector<FakeDesktop::FileRead> FakeDesktop::takeReadEvents() {
    std::vector<FileRead> events;
    events.swap(readEvents);
    return events;
}

std::vector<FakeDesktop::FileWritten> FakeDesktop::takeFileEvents() {
    std::vector<FileWritten> events;
    events.swap(fileEvents);
    return events;
}

bool FakeDesktop::finishUserFileWrites(int) {
    ++finishWaits;
    calls.push_back("finishUserFileWrites");
    if (stuckDisk && !disk_.empty()) return false;
    releaseDisk();
    return true;
}

bool FakeDesktop::readProgramFile(const char* name, std::vector<uint8_t>& bytes) {
    calls.push_back(std::string("readProgramFile ") + name);
    auto it = programFiles.find(name);
    if (it == programFiles.end()) return false;
    bytes = it->second;
    return true;
}

bool FakeDesktop::anotherInstanceRunning() { return otherInstance; }

MessageAnswer FakeDesktop::messageBox(const std::string& text, const std::string& title, MessageIcon icon,
                                      MessageButtons buttons) {
    messages.push_back({text, title, icon, buttons});
    return nextAnswer;
}

bool FakeDesktop::installMouseHook() {
    calls.push_back("installMouseHook");
    hookInstalled = !hookInstallFails;
    return hookInstalled;
}

void FakeDesktop::removeMouseHook() {
    calls.push_back("removeMouseHook");
    hookInstalled = false;
}

bool FakeDesktop::registerHotkey(int id, int virtualKey) {
    calls.push_back("registerHotkey " + std::to_string(id));
    for (int vk : heldByOthers)
        if (vk == virtualKey) return false;
    hotkeys[id] = virtualKey;
    return true;
}

void FakeDesktop::unregisterHotkey(int id) {
    calls.push_back("unregisterHotkey " + std::to_string(id));
    hotkeys.erase(id);
}

void FakeDesktop::terminateProcess() {
    calls.push_back("terminateProcess");
    terminated = true;
}

bool FakeDesktop::yield() {
    ++yields;
    if (!onYield) return false;
    onYield();
    return true;
}

}  // namespace velmora
