/*{ "PASSES": [] }*/
void main() {}
