// Mendrel's window through GTK 3: the choose button, the drop area, the
// progress bar, the coloured status line, alerts, the log window with its
// save panel and the information sheet.
#include "MEWindow.h"

#include "MECommandLine.h"
#include "MERtf.h"
#include "MainController.h"

#include <gtk/gtk.h>

#include <cairo.h>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>

namespace mendrel
{
namespace
{
// Shared by the status label's markup and the log view's tags, so a colour looks the same in both.
// Black and None both reach the default and give black.
const char* MarkupColour(Colour colour)
{
    switch (colour)
    {
    case Colour::Red:
        return "#ff0000";
    case Colour::Green:
        // Each fraction is scaled to 255 and rounded: 0.28 gives 71 (47 hex), 0.56 gives 143 (8f),
        // 0.40 gives 102 (66).
        return "#478f66";  // calibrated 0.28, 0.56, 0.40
    default:
        return "#000000";
    }
}

// A file that can't be opened yields an empty string, just as an empty file does, so callers can't
// tell the two apart.
std::string ReadText(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A session played by a script instead of a person: the open panel answers
// the target, alerts and the save panel answer from the script, and the
// window is drawn into pictures the script's reader checks.
struct Script
{
    std::string strDir;
    std::string strTarget;
    // One button answer for each non-blank line of the script's file, in file order; Alert hands
    // this queue to AnswerFromQueue instead of opening a dialog.
    std::deque<std::string> answers;
    // Set once the mid-run picture is taken, so later progress values don't overwrite it.
    bool bProgressShot = false;
};

// Sits on both sides of the controller: GTK signals come in through the static handlers, which get
// the object back from their user pointer, and the controller's results return through the
// PatcherUi overrides. Those overrides use widgets that Build creates, so Build has to run before
// the first of them is called.
class Window : public PatcherUi
{
public:
    explicit Window(const std::string& strPackage);
    int Run();

    int Alert(AlertStyle style, const std::string& strTitle, const std::string& strMessage,
              const std::vector<std::string>& buttons) override;
    void SetStatus(const std::string& strText, Colour colour) override;
    void SetProgress(double value) override;
    void SetProgressVisible(bool bVisible) override;
    void SetSeeLogsVisible(bool bVisible) override;
    void SetDropAreaSuccess(bool bSuccess) override;
    void ShowLogs(const Log& log) override;
    void Pump() override;

private:
    void Build();
    void Choose(const std::string& strPath);
    void OpenFile();
    void SaveLogs();
    void SeeInfos();
    void Snapshot(const std::string& strName, GtkWidget* window = nullptr);
    void PlayScript();

    static void OnSelect(GtkButton*, gpointer self) { static_cast<Window*>(self)->OpenFile(); }
    static void OnSeeLogs(GtkButton*, gpointer self)
    {
        auto* w = static_cast<Window*>(self);
        // Fills the view again from the controller's current log, the same log that SaveLogs
        // writes.
        w->ShowLogs(w->mController.errorStr());
    }
    static void OnCloseLogs(GtkButton*, gpointer self) { gtk_widget_hide(static_cast<Window*>(self)->mLogsWindow); }
    static void OnSaveLogs(GtkButton*, gpointer self) { static_cast<Window*>(self)->SaveLogs(); }
    static void OnInfos(GtkButton*, gpointer self) { static_cast<Window*>(self)->SeeInfos(); }
    static gboolean OnDragMotion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer self);
    static void OnDragLeave(GtkWidget*, GdkDragContext*, guint, gpointer self);
    static void OnDragData(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
                           gpointer self);
    static gboolean OnDrawDrop(GtkWidget* widget, cairo_t* cr, gpointer self);
    static gboolean OnLaunched(gpointer self);

    // Declaration order matters from here to mController: mPrivileged is built from mRunner,
    // mServices from the members above it, and mController from mServices. Members are constructed
    // in this order and destroyed in reverse, so moving one would hand out an object that isn't
    // constructed yet.
    FileSystem mFs;
    ProcessRunner mRunner;
    PrivilegedRunner mPrivileged{mRunner};
    FileFlags mFlags;
    Identity mIdentity;
    Sleeper mSleeper;
    Services mServices;
    MainController mController;
    // Null in an ordinary session; the tests of this pointer are what switch between dialogs and
    // scripted answers.
    std::unique_ptr<Script> mScript;

    GtkWidget* mWindow = nullptr;
    GtkWidget* mSelect = nullptr;
    GtkWidget* mDrop = nullptr;
    GtkWidget* mCaption = nullptr;
    GtkWidget* mProgress = nullptr;
    GtkWidget* mStatus = nullptr;
    GtkWidget* mSeeLogs = nullptr;
    GtkWidget* mLogsWindow = nullptr;
    GtkWidget* mLogView = nullptr;
    // State of the drop area: 0 is idle, 1 a drag hovering over it, 2 an accepted item or a
    // reported success. OnDrawDrop paints something just for 1, so 2 looks the same as 0.
    int mHighlight = 0;
};

Window::Window(const std::string& strPackage)
    : mServices(mFs, mRunner, mPrivileged, mFlags, mIdentity, mSleeper, *this, strPackage), mController(mServices)
{
    // Lets the runner keep the window responsive: each call of the hook handles the GTK events
    // that are waiting. As a result, button and drop handlers can run in the middle of a run.
    mRunner.SetIdle([this] { Pump(); });
    // The variable's presence alone starts a scripted session, and its value is the directory that
    // holds the script's input and receives its pictures and log.
    if (const char* pszScript = std::getenv("MENDREL_SCRIPTED_SESSION"))
    {
        mScript = std::make_unique<Script>();
        mScript->strDir = pszScript;
        std::string strTarget = ReadText(mScript->strDir + "/target");
        // Trailing newlines would otherwise become part of the path: "/games/x\n\n" becomes
        // "/games/x". Other trailing white space stays.
        while (!strTarget.empty() && strTarget.back() == '\n')
            strTarget.pop_back();
        mScript->strTarget = strTarget;
        std::istringstream answers(ReadText(mScript->strDir + "/answers"));
        // Blank lines don't count as answers: "OK\n\nCancel\n" queues two, OK and then Cancel.
        for (std::string strLine; std::getline(answers, strLine);)
            if (!strLine.empty())
                mScript->answers.push_back(strLine);
    }
}

void Window::Build()
{
    // Comes before the controller is asked for the window title and the application's name below.
    // At this point the widget pointers are still null.
    mController.loadPrefsOfFile();
    mWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(mWindow), mController.windowTitle().c_str());
    gtk_window_set_default_size(GTK_WINDOW(mWindow), 420, 300);
    g_signal_connect(mWindow, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    gtk_container_add(GTK_CONTAINER(mWindow), box);

    // The button's width follows its title.
    mSelect = gtk_button_new_with_label(("Select " + mController.theApptoPatchName()).c_str());
    gtk_widget_set_halign(mSelect, GTK_ALIGN_CENTER);
    g_signal_connect(mSelect, "clicked", G_CALLBACK(OnSelect), this);
    gtk_box_pack_start(GTK_BOX(box), mSelect, FALSE, FALSE, 0);

    GtkWidget* frame = gtk_frame_new(nullptr);
    mDrop = gtk_event_box_new();
    gtk_widget_set_size_request(mDrop, -1, 120);
    mCaption = gtk_label_new("");
    gtk_container_add(GTK_CONTAINER(mDrop), mCaption);
    gtk_container_add(GTK_CONTAINER(frame), mDrop);
    gtk_box_pack_start(GTK_BOX(box), frame, TRUE, TRUE, 0);
    static const GtkTargetEntry kTargets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    // GTK is asked to handle the drop by default but not the motion, so OnDragMotion must itself
    // answer each motion with a drag status. The one target type limits drops to URI lists.
    gtk_drag_dest_set(mDrop, GTK_DEST_DEFAULT_DROP, kTargets, 1, GDK_ACTION_COPY);
    g_signal_connect(mDrop, "drag-motion", G_CALLBACK(OnDragMotion), this);
    g_signal_connect(mDrop, "drag-leave", G_CALLBACK(OnDragLeave), this);
    g_signal_connect(mDrop, "drag-data-received", G_CALLBACK(OnDragData), this);
    // Connected after the default handler, so the shade is painted over the caption rather than
    // beneath it.
    g_signal_connect_after(mDrop, "draw", G_CALLBACK(OnDrawDrop), this);

    mProgress = gtk_progress_bar_new();
    gtk_box_pack_start(GTK_BOX(box), mProgress, FALSE, FALSE, 0);
    mStatus = gtk_label_new("");
    gtk_box_pack_start(GTK_BOX(box), mStatus, FALSE, FALSE, 0);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    mSeeLogs = gtk_button_new_with_label("See Logs");
    g_signal_connect(mSeeLogs, "clicked", G_CALLBACK(OnSeeLogs), this);
    GtkWidget* infos = gtk_button_new_with_label("Information");
    g_signal_connect(infos, "clicked", G_CALLBACK(OnInfos), this);
    gtk_box_pack_start(GTK_BOX(buttons), mSeeLogs, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(buttons), infos, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), buttons, FALSE, FALSE, 0);

    mLogsWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(mLogsWindow), "Logs");
    gtk_window_set_default_size(GTK_WINDOW(mLogsWindow), 520, 360);
    // Closing the log window hides it instead of destroying it. mLogsWindow and mLogView therefore
    // stay valid, and ShowLogs can present the same window again.
    g_signal_connect(mLogsWindow, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    GtkWidget* logBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    mLogView = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(mLogView), FALSE);
    // Paths make long lines: they wrap, and keep their colour tags.
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(mLogView), GTK_WRAP_WORD_CHAR);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(mLogView));
    // ShowLogs looks these tags up by the same ColourName, so a colour that log pieces use must be
    // in this list. Colour::None needs no tag because its text is inserted untagged.
    for (Colour colour : {Colour::Black, Colour::Red, Colour::Green})
        gtk_text_buffer_create_tag(buffer, ColourName(colour), "foreground", MarkupColour(colour), nullptr);
    gtk_container_add(GTK_CONTAINER(scroll), mLogView);
    gtk_box_pack_start(GTK_BOX(logBox), scroll, TRUE, TRUE, 0);
    GtkWidget* logButtons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* save = gtk_button_new_with_label("Save");
    GtkWidget* close = gtk_button_new_with_label("Close");
    g_signal_connect(save, "clicked", G_CALLBACK(OnSaveLogs), this);
    g_signal_connect(close, "clicked", G_CALLBACK(OnCloseLogs), this);
    // Packing from the end puts the first button outermost: Close lands at the far edge and Save
    // beside it.
    gtk_box_pack_end(GTK_BOX(logButtons), close, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(logButtons), save, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(logBox), logButtons, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(mLogsWindow), logBox);

    // Showing everything also shows the log button and the progress bar, so these two are hidden
    // afterwards; the other order would undo the hiding. The log window is a separate top-level
    // window and stays unshown.
    gtk_widget_show_all(mWindow);
    gtk_widget_hide(mSeeLogs);
    gtk_widget_hide(mProgress);
}

int Window::Run()
{
    Build();
    // Queued rather than called directly, so that it runs inside gtk_main. PlayScript ends the
    // session by destroying the window, and the gtk_main_quit this triggers needs a running loop
    // to stop.
    g_idle_add(OnLaunched, this);
    gtk_main();
    return 0;
}

gboolean Window::OnLaunched(gpointer self)
{
    auto* w = static_cast<Window*>(self);
    // Without a usable package the status line says why, before anything else.
    w->mController.reportPackageAtStart();
    // The information sheet blocks until someone closes it, which a scripted session has nobody to
    // do.
    if (w->mController.displayMenu() && !w->mScript)
        w->SeeInfos();
    if (w->mScript)
        w->PlayScript();
    // Removes the idle source, so the start-up steps run once.
    return G_SOURCE_REMOVE;
}

// Plays a whole session in order: choose the target, draw the window, draw the log window if the
// run opened it, save the log, then destroy the main window, which ends Run.
void Window::PlayScript()
{
    OpenFile();
    Snapshot("final.png");
    if (gtk_widget_get_visible(mLogsWindow))
        Snapshot("logs.png", mLogsWindow);
    SaveLogs();
    gtk_widget_destroy(mWindow);
}

// Draws a window into a PNG in the script's directory, the main window if none is given. Without a
// script it does nothing, so callers needn't check first.
void Window::Snapshot(const std::string& strName, GtkWidget* window)
{
    if (!mScript)
        return;
    if (window == nullptr)
        window = mWindow;
    Pump();
    // Widgets shown since the last frame get their size before they are drawn.
    gtk_container_check_resize(GTK_CONTAINER(window));
    const int w = gtk_widget_get_allocated_width(window), h = gtk_widget_get_allocated_height(window);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    // A new RGB24 surface starts out black, so white is laid down first for the parts the widgets
    // leave unpainted.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    gtk_widget_draw(window, cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, (mScript->strDir + "/" + strName).c_str());
    cairo_surface_destroy(surface);
}

void Window::Choose(const std::string& strPath)
{
    mController.chooseTarget(strPath);
}

void Window::OpenFile()
{
    // A run handles GTK events while it works, through SetStatus and the runner's idle hook, so a
    // click can arrive before the run has ended. Such a click is dropped here.
    if (mController.running())
        return;
    if (mScript)
    {
        Choose(mScript->strTarget);
        return;
    }
    // The game is a folder: "Open" returns the selected item, folder or file,
    // instead of entering a folder as the chooser's own accept does (a
    // response the chooser does not treat as accepting).
    const int kChosen = 1;
    GtkWidget* panel = gtk_file_chooser_dialog_new(("Select " + mController.theApptoPatchName()).c_str(),
                                                   GTK_WINDOW(mWindow), GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                   GTK_RESPONSE_CANCEL, "_Open", kChosen, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(panel), kChosen);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(panel), g_get_home_dir());
    std::string strPath;
    // kChosen is positive while GTK's own responses are negative, so Cancel, Escape and closing
    // the panel all leave strPath empty and nothing is chosen.
    if (gtk_dialog_run(GTK_DIALOG(panel)) == kChosen)
    {
        char* psz = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(panel));
        // Nothing selected: the folder the chooser shows.
        if (psz == nullptr)
            psz = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(panel));
        if (psz != nullptr)
        {
            strPath = psz;
            g_free(psz);
        }
    }
    // The panel goes away before Choose hands the path to the controller, so it doesn't stay on
    // screen during the work that follows.
    gtk_widget_destroy(panel);
    if (!strPath.empty())
        Choose(strPath);
}

void Window::SaveLogs()
{
    std::string strPath;
    if (mScript)
        strPath = mScript->strDir + "/Logs.rtf";
    else
    {
        GtkWidget* panel = gtk_file_chooser_dialog_new("Save", GTK_WINDOW(mLogsWindow), GTK_FILE_CHOOSER_ACTION_SAVE,
                                                       "_Cancel", GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(panel), g_get_home_dir());
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(panel), "Logs.rtf");
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(panel), TRUE);
        if (gtk_dialog_run(GTK_DIALOG(panel)) == GTK_RESPONSE_ACCEPT)
            if (char* psz = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(panel)))
            {
                strPath = psz;
                g_free(psz);
            }
        gtk_widget_destroy(panel);
    }
    // An empty path means the panel was cancelled, which is no error. When saving fails, the alert
    // names the path; in a scripted session that alert is answered from the script too.
    if (!strPath.empty() && !SaveLog(mFs, mController.errorStr(), strPath))
        Alert(AlertStyle::Critical, "Error", strPath, {"OK"});
}

void Window::SeeInfos()
{
    GtkWidget* sheet = gtk_dialog_new_with_buttons("Information", GTK_WINDOW(mWindow),
                                                   GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                   "Close", 1, nullptr);
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD);
    std::string strRtf;
    mFs.ReadFile(JoinPath(mServices.strResources, "Description.rtfd/TXT.rtf"), strRtf);
    const std::string strText = RtfToText(strRtf);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), strText.c_str(), -1);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_widget_set_size_request(scroll, 400, 240);
    gtk_container_add(GTK_CONTAINER(scroll), view);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(sheet))), scroll, TRUE, TRUE, 0);
    gtk_widget_show_all(sheet);
    gtk_dialog_run(GTK_DIALOG(sheet));
    gtk_widget_destroy(sheet);
}

// Returns an index into buttons. Each button's response id is its index, so with {"OK", "Cancel"}
// OK answers 0 and Cancel 1. Index 0 is the default button.
int Window::Alert(AlertStyle style, const std::string& strTitle, const std::string& strMessage,
                  const std::vector<std::string>& buttons)
{
    if (mScript)
        return AnswerFromQueue(mScript->answers, buttons);
    // Texts go through "%s" so that a percent sign in a title or path isn't read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(mWindow), GTK_DIALOG_MODAL,
                                               style == AlertStyle::Critical ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO,
                                               GTK_BUTTONS_NONE, "%s", strTitle.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), strTitle.c_str());
    if (strMessage != strTitle)
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", strMessage.c_str());
    // The other button first, then the alternate, the default last and focused.
    for (size_t i = buttons.size(); i-- > 0;)
        gtk_dialog_add_button(GTK_DIALOG(dialog), buttons[i].c_str(), int(i));
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Closing the dialog without a button gives a negative response. It is turned into the index
    // of "Cancel", or into 0 if there is no such button: with {"Retry", "Cancel"} the answer is 1,
    // with {"OK"} it is 0.
    if (response < 0 || size_t(response) >= buttons.size())
    {
        response = 0;
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i] == "Cancel")
                response = int(i);
    }
    return response;
}

void Window::SetStatus(const std::string& strText, Colour colour)
{
    // The text is placed inside Pango markup, where a bare "&" or "<" would make the whole string
    // invalid: "A & B" has to become "A &amp; B".
    char* pszEscaped = g_markup_escape_text(strText.c_str(), -1);
    const std::string strMarkup = std::string("<span foreground=\"") + MarkupColour(colour) + "\">" + pszEscaped + "</span>";
    g_free(pszEscaped);
    gtk_label_set_markup(GTK_LABEL(mStatus), strMarkup.c_str());
    // Makes the new line appear at once, even when the caller keeps control for a long time
    // afterwards. Event handlers may run before this returns.
    Pump();
}

// Takes a percentage and gives GTK a fraction, 50 becoming 0.5. A scripted session takes its one
// picture at the first value from 50 up to but not including 100 while the bar is visible: after
// 30, 60, 80 it is taken at 60. Outside that case no events are pumped here, so the bar is redrawn
// when they are next handled.
void Window::SetProgress(double value)
{
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(mProgress), value / 100.0);
    if (mScript && !mScript->bProgressShot && value >= 50 && value < 100 && gtk_widget_get_visible(mProgress))
    {
        mScript->bProgressShot = true;
        Snapshot("progress.png");
    }
}

void Window::SetProgressVisible(bool bVisible)
{
    gtk_widget_set_visible(mProgress, bVisible);
}

void Window::SetSeeLogsVisible(bool bVisible) { gtk_widget_set_visible(mSeeLogs, bVisible); }

void Window::SetDropAreaSuccess(bool bSuccess)
{
    mHighlight = bSuccess ? 2 : 0;
    // The caption after success is the package's "rootSymbol" text; there is
    // no string table here, so it is empty.
    gtk_label_set_text(GTK_LABEL(mCaption), "");
    gtk_widget_queue_draw(mDrop);
}

void Window::ShowLogs(const Log& log)
{
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(mLogView));
    // Clearing first makes each showing a full replacement; otherwise pressing the button twice
    // would list the log twice.
    gtk_text_buffer_set_text(buffer, "", 0);
    GtkTextIter end;
    for (const LogPiece& piece : log)
    {
        gtk_text_buffer_get_end_iter(buffer, &end);
        if (piece.colour == Colour::None)
            gtk_text_buffer_insert(buffer, &end, piece.strText.c_str(), -1);
        else
            gtk_text_buffer_insert_with_tags_by_name(buffer, &end, piece.strText.c_str(), -1, ColourName(piece.colour),
                                                     nullptr);
    }
    gtk_window_present(GTK_WINDOW(mLogsWindow));
    gtk_widget_show_all(mLogsWindow);
}

// Handles the events already waiting and returns once there are none; FALSE keeps an iteration
// from blocking. Handlers run inside this call, so whoever calls it must expect them to change the
// window's state.
void Window::Pump()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

gboolean Window::OnDragMotion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer self)
{
    auto* w = static_cast<Window*>(self);
    // A source that doesn't offer copying is refused with an empty action. TRUE is still returned,
    // because the answer has been given here.
    if (!(gdk_drag_context_get_actions(context) & GDK_ACTION_COPY))
    {
        gdk_drag_status(context, GdkDragAction(0), time);
        return TRUE;
    }
    // Motion events come in quick succession, so the redraw is requested just on the change to the
    // hovering state.
    if (gtk_widget_is_sensitive(widget) && w->mHighlight != 1)
    {
        w->mHighlight = 1;
        gtk_widget_queue_draw(widget);
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void Window::OnDragLeave(GtkWidget* widget, GdkDragContext*, guint, gpointer self)
{
    static_cast<Window*>(self)->mHighlight = 0;
    gtk_widget_queue_draw(widget);
}

void Window::OnDragData(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
                        gpointer self)
{
    auto* w = static_cast<Window*>(self);
    gtk_drag_finish(context, TRUE, FALSE, time);
    gchar** uris = gtk_selection_data_get_uris(data);
    // Reached for data that holds no URIs, an empty list or a disabled drop area. g_strfreev
    // accepts null, so one call covers all three.
    if (uris == nullptr || uris[0] == nullptr || !gtk_widget_is_sensitive(widget))
    {
        g_strfreev(uris);
        return;
    }
    // Only the first dropped item counts; any others are ignored. The result is null for a URI
    // that isn't a local file, such as an http one, and the drop then has no effect.
    gchar* pszPath = g_filename_from_uri(uris[0], nullptr, nullptr);
    g_strfreev(uris);
    if (pszPath == nullptr)
        return;
    const std::string strPath = pszPath;
    g_free(pszPath);
    const bool bAccepted = AcceptsDrop(w->mFs, strPath, false);
    // Set before Choose, because the controller may change the drop area itself through
    // SetDropAreaSuccess, and its later word should stand.
    w->mHighlight = bAccepted ? 2 : 0;
    gtk_widget_queue_draw(widget);
    if (bAccepted)
        w->Choose(strPath);
}

gboolean Window::OnDrawDrop(GtkWidget* widget, cairo_t* cr, gpointer self)
{
    if (static_cast<Window*>(self)->mHighlight == 1)
    {
        cairo_set_source_rgba(cr, 0, 0, 0, 0.1);
        cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
        cairo_fill(cr);
    }
    return FALSE;
}
}  // namespace

int RunWindow(int argc, char** argv, const std::string& strPackage)
{
    // Must precede Run, which creates the first widgets; the Window constructor makes none. GTK
    // removes the options it recognises from argv, hence the addresses. The window lives on this
    // stack frame until gtk_main returns, which keeps the pointer held by the signal handlers
    // valid.
    gtk_init(&argc, &argv);
    Window window(strPackage);
    return window.Run();
}
}  // namespace mendrel
