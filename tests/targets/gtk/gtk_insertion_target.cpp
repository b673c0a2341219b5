// The GTK twin of insertion_target: a window with one focused text view that writes its whole
// text to the file named by its first argument whenever it changes, prints its X window id once
// it is on screen and "active" once it has the focus. With --select TEXT the view starts with
// TEXT, all of it selected. GTK's accessibility bridge, unlike Qt's, offers AT-SPI's Collection.
#include <cstdio>
#include <cstring>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void report(GtkTextBuffer* buffer, gpointer path)
{
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    g_file_set_contents(static_cast<const char*>(path), text, -1, nullptr);
    g_free(text);
}

gboolean mapped(GtkWidget* window, GdkEvent*, gpointer)
{
    const auto id = gdk_x11_window_get_xid(gtk_widget_get_window(window));
    std::printf("%lu\n", static_cast<unsigned long>(id));
    std::fflush(stdout);
    return FALSE;
}

gboolean focused(GtkWidget*, GdkEvent*, gpointer)
{
    say("active");
    return FALSE;
}

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    if (argc < 2)
        return 2;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Quendle GTK insertion target");
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 200);
    GtkWidget* view = gtk_text_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    if (argc >= 4 && std::strcmp(argv[2], "--select") == 0) {
        gtk_text_buffer_set_text(buffer, argv[3], -1);
        GtkTextIter start;
        GtkTextIter end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        gtk_text_buffer_select_range(buffer, &start, &end);
    }
    g_signal_connect(buffer, "changed", G_CALLBACK(report), argv[1]);
    g_signal_connect(window, "map-event", G_CALLBACK(mapped), nullptr);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(focused), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(view);
    gtk_main();
    return 0;
}
