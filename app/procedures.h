// The procedures of the rating-list browser, and the values they share.
#pragma once

#include <string>
#include <string_view>

namespace quorvat {

// The edition's title, shown by the language window, the list window (looked
// up), the About box and the tournaments window.
inline constexpr const char* kEditionTitle = "Lista Elo RORO Darur 2006 - 6.07.2006 - v1.24";

// Module settings.
inline constexpr const char* kPlayersBase = "fidejl06";
inline constexpr const char* kTournamentsBase = "tornjl06";
inline constexpr bool kOpenTournaments = false;

// The status text, set once by MAIN before the language window is defined.
extern std::string CREALIZADOCON;

// Start-up and language window (quorvat.cpp).
void MAIN();
void COMIENZO();
void SELIDIOMA(int option);

// Players table (data/players.cpp).
void ABRIRFICHEROS();
void CERRARFICHEROS();

// Main list window (main_window.cpp).
void HOJEARLISTA();

// Orders and filters (orders_filters.cpp).
void CLICAB(std::string_view tag);
void QUORVATJQMW();
void QUORVATJP();
void QUORVATTODOS();

// Name searches (searches.cpp).
void BUSCAR();
void BUSCARTEXTO();

// HTML player lists (html/player_lists.cpp).
void HTMLJUG();
void HTMLNJUG();
void HTMLJUG1();
void HTMLNJUG1(long row);

// Tournaments window (tournaments.cpp).
void QUORVATT();

}  // namespace quorvat
