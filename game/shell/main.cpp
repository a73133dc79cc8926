// The game's entry point. Start-up and the outer loop arrive with the
// game shell; until then the program starts and ends cleanly.
int main()
{
    return 0;
}
